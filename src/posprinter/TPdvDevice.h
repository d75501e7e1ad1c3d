#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/LogFile.h"
#include "posprinter/AjustesPorta.h"
#include "posprinter/TPdvDeviceClass.h"
#include "posprinter/TPdvDeviceTypes.h"
#include "posprinter/UsbIdentificacao.h"

namespace posprinter {

// The traces of the port and of the printer (ArqLOG): made when missing, as any file a program
// makes (0666 less the umask), never rotated; each line as it is.
inline constexpr core::LogFileRules kRegrasLog{.create = true, .mode = 0666};

}  // namespace posprinter

// The receipt printer's port: holds the port string, deduces from it which transport to use,
// makes that one (posprinter::CriarTransporte, handing it the settings and the trace) and
// forwards open, close, write and read to it. Everything that crosses it is bytes the
// printer side has already encoded. One thread at a time.
//
// Port strings on this machine: "COMn" is /dev/ttyS(n-1) and "LPTn" /dev/lp(n-1); terminal
// devices (/dev/tty..., /dev/pts/...) are serial ports, /dev/usb/lp... USB printers and
// /dev/lp... parallel ports; "BTH:" is followed by an RFCOMM device; "RAW:" and the names
// of CUPS printers go to CUPS (only a name that can be a queue is looked up there, once per
// activation at most); any other path is a file.
// The vendor library's callbacks (HookAtivar, HookDesativar, HookEnviaString, HookLeString) are
// the members of posprinter::GanchosPorta, which "DLL" ports call.
class TPdvDevice : public posprinter::GanchosPorta {
  public:
    TPdvDevice();
    ~TPdvDevice();
    TPdvDevice(const TPdvDevice&) = delete;
    TPdvDevice& operator=(const TPdvDevice&) = delete;

    const std::string& Porta() const { return FPorta; }
    void SetPorta(const std::string& porta);
    TPdvDeviceType DeviceType() const { return FAjustes.DeviceType; }
    void SetDeviceType(TPdvDeviceType tipo);
    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool ativo) { ativo ? Ativar() : Desativar(); }
    int TimeOutMilissegundos() const { return FAjustes.TimeOutMilissegundos; }
    void SetTimeOutMilissegundos(int value);
    int TimeOut() const;
    void SetTimeOut(int segundos);
    std::string NomeDocumento() const;
    void SetNomeDocumento(std::string_view nome);
    int SendBytesCount() const { return FAjustes.SendBytesCount; }
    void SetSendBytesCount(int value) { FAjustes.SendBytesCount = value < 0 ? 0 : value; }
    int SendBytesInterval() const { return FAjustes.SendBytesInterval; }
    void SetSendBytesInterval(int value) { FAjustes.SendBytesInterval = value < 0 ? 0 : value; }
    const std::string& ArqLOG() const { return FArqLOG; }
    void SetArqLOG(std::string arq) { FArqLOG = std::move(arq); }

    // The serial settings; the open serial port takes a change of speed, data bits, parity,
    // stop bits or handshake at once.
    int Baud() const { return FAjustes.Serial.Baud; }
    void SetBaud(int value);
    int Data() const { return FAjustes.Serial.Data; }
    void SetData(int value);
    TPdvSerialParity Parity() const { return FAjustes.Serial.Parity; }
    void SetParity(TPdvSerialParity value);
    TPdvSerialStop Stop() const { return FAjustes.Serial.Stop; }
    void SetStop(TPdvSerialStop value);
    TPdvHandShake HandShake() const { return FAjustes.Serial.HandShake; }
    void SetHandShake(TPdvHandShake value);
    bool HardFlow() const { return FAjustes.Serial.HardFlow; }
    void SetHardFlow(bool value);
    bool SoftFlow() const { return FAjustes.Serial.SoftFlow; }
    void SetSoftFlow(bool value);
    int MaxBandwidth() const { return FAjustes.MaxBandwidth; }
    void SetMaxBandwidth(int value);

    void Ativar();
    void Desativar();

    void EnviaString(std::string_view bytes);
    void EnviaByte(unsigned char byte);
    // A timeout below 1 means `TimeOutMilissegundos`.
    std::string LeString(int timeOutMilissegundos = 0, int numBytes = 0,
                         const std::string& terminador = "");
    unsigned char LeByte(int timeOutMilissegundos = 0);
    void Limpar();
    int BytesParaLer();
    bool EmLinha(int segundos = 1);

    // The serial settings that differ from the defaults, as " BAUD=19200 PARITY=E" and so on.
    std::string ParamsString() const { return FAjustes.ParamsString(); }
    void SetParamsString(std::string_view texto);

    // Port discovery for configuration screens.
    void AcharPortasSeriais(std::vector<std::string>& lista, int ultimaPorta = 64);
    void AcharPortasRAW(std::vector<std::string>& lista);
    void AcharPortasUSB(std::vector<std::string>& lista);
    void AcharPortasBlueTooth(std::vector<std::string>& lista);
    void AcharPortas(std::vector<std::string>& lista);

    // Kind (0 various, 1 receipt printer, 2 label printer, 3 fiscal module) and printer
    // protocol of the USB device behind a serial or USB port; 0 and 0 when unknown.
    void DetectarTipoEProtocoloDispositivoUSB(int& tipo, int& protocolo);
    // Where sysfs and the identification table are read from (tests point them elsewhere).
    const std::string& RaizSysfs() const { return FAjustes.RaizSysfs; }
    void SetRaizSysfs(std::string raiz);
    std::string TabelaUSB = posprinter::kTabelaIdentificacaoUSB;

    // Appends a trace line to `ArqLOG` (nothing when it is empty); with `dados` the bytes
    // follow the text, rendered readable.
    void GravarLog(const std::string& texto, std::string_view dados = {}, bool comDados = false);

    TPdvDeviceClass& Dispositivo() const { return *FDispositivo; }

    // The kind of port a port string names. A name that can be a CUPS queue is looked up in
    // the print scheduler; when the scheduler cannot be reached or does not answer within its
    // deadline the name counts as no port (dtNenhum) and `semResposta` gets the reason.
    static TPdvDeviceType DeduzirTipoPorta(const std::string& porta,
                                           std::string* semResposta = nullptr);

  private:
    // Runs `acao`; an error is written to the trace (type name and message) and raised again.
    template <class Acao>
    auto Registrar(Acao&& acao) -> decltype(acao());
    // Makes the transport of DeviceType when the present one is of another kind; only while
    // the port is closed.
    void SelecionarDispositivo();
    // A serial setting changed: the open serial port applies it (raises where it cannot).
    void AplicarAjustesSeriais() { FDispositivo->AplicarAjustes(); }
    // The handshake with the flow flags that go with it.
    void MudarHandShake(TPdvHandShake value);

    std::string FPorta;
    bool FAtivo = false;
    std::string FArqLOG;
    posprinter::AjustesPorta FAjustes;
    std::vector<posprinter::DispositivoUSB> FDispositivosUSB;
    // Why the print scheduler could not tell whether FPorta is one of its printers (empty when
    // it could), and whether SetPorta has just asked it.
    std::string FSemResposta;
    bool FSemRespostaNova = false;

    // The transport and the kind of port it was made for.
    std::unique_ptr<TPdvDeviceClass> FDispositivo;
    TPdvDeviceType FTipoDispositivo = TPdvDeviceType::dtNenhum;
};
