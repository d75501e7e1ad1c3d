#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "posprinter/TPdvDeviceClass.h"
#include "posprinter/TPdvDeviceTypes.h"
#include "posprinter/UsbIdentificacao.h"

class TPdvDeviceSerial;
class TPdvDeviceTCP;
class TPdvDeviceLPT;
class TPdvDeviceRaw;
class TPdvDeviceHook;
class TPdvDeviceWinUSB;
class TPdvDeviceBlueTooth;

// The receipt printer's port: holds the port string, deduces from it which transport to use
// and forwards open, close, write and read to it. Everything that crosses it is bytes the
// printer side has already encoded. One thread at a time.
//
// Port strings on this machine: "COMn" is /dev/ttyS(n-1) and "LPTn" /dev/lp(n-1); terminal
// devices (/dev/tty..., /dev/pts/...) are serial ports, /dev/usb/lp... USB printers and
// /dev/lp... parallel ports; "BTH:" is followed by an RFCOMM device; "RAW:" and the names
// of CUPS printers go to CUPS (only a name that can be a queue is looked up there, once per
// activation at most); any other path is a file.
class TPdvDevice {
  public:
    TPdvDevice();
    ~TPdvDevice();
    TPdvDevice(const TPdvDevice&) = delete;
    TPdvDevice& operator=(const TPdvDevice&) = delete;

    const std::string& Porta() const { return FPorta; }
    void SetPorta(const std::string& porta);
    TPdvDeviceType DeviceType() const { return FDeviceType; }
    void SetDeviceType(TPdvDeviceType tipo);
    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool ativo) { ativo ? Ativar() : Desativar(); }
    int TimeOutMilissegundos() const { return FTimeOutMilissegundos; }
    void SetTimeOutMilissegundos(int value);
    int TimeOut() const;
    void SetTimeOut(int segundos);
    std::string NomeDocumento() const;
    void SetNomeDocumento(std::string_view nome);
    int SendBytesCount() const { return FSendBytesCount; }
    void SetSendBytesCount(int value) { FSendBytesCount = value < 0 ? 0 : value; }
    int SendBytesInterval() const { return FSendBytesInterval; }
    void SetSendBytesInterval(int value) { FSendBytesInterval = value < 0 ? 0 : value; }
    const std::string& ArqLOG() const { return FArqLOG; }
    void SetArqLOG(std::string arq) { FArqLOG = std::move(arq); }

    int Baud() const;
    void SetBaud(int value);
    int Data() const;
    void SetData(int value);
    TPdvSerialParity Parity() const;
    void SetParity(TPdvSerialParity value);
    TPdvSerialStop Stop() const;
    void SetStop(TPdvSerialStop value);
    TPdvHandShake HandShake() const;
    void SetHandShake(TPdvHandShake value);
    bool HardFlow() const;
    void SetHardFlow(bool value);
    bool SoftFlow() const;
    void SetSoftFlow(bool value);
    int MaxBandwidth() const { return FMaxBandwidth; }
    void SetMaxBandwidth(int value);

    // The vendor library's callbacks, used by "DLL" ports.
    std::function<void(const std::string& porta, const std::string& params)> HookAtivar;
    std::function<void(const std::string& porta)> HookDesativar;
    std::function<void(const std::string& bytes)> HookEnviaString;
    std::function<std::string(int numBytes, int timeOutMilissegundos)> HookLeString;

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
    std::string ParamsString() const;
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
    const std::string& RaizSysfs() const { return FRaizSysfs; }
    void SetRaizSysfs(std::string raiz);
    std::string TabelaUSB = posprinter::kTabelaIdentificacaoUSB;

    // Appends a trace line to `ArqLOG` (nothing when it is empty); with `dados` the bytes
    // follow the text, rendered readable.
    void GravarLog(const std::string& texto, std::string_view dados = {}, bool comDados = false);

    TPdvDeviceClass& Dispositivo() const { return *FDispositivo; }
    TPdvDeviceSerial& Serial() const { return *FSerial; }

    // The kind of port a port string names. A name that can be a CUPS queue is looked up in
    // the print scheduler; when the scheduler cannot be reached or does not answer within its
    // deadline the name counts as no port (dtNenhum) and `semResposta` gets the reason.
    static TPdvDeviceType DeduzirTipoPorta(const std::string& porta,
                                           std::string* semResposta = nullptr);

  private:
    // Runs `acao`; an error is written to the trace (type name and message) and raised again.
    template <class Acao>
    auto Registrar(Acao&& acao) -> decltype(acao());
    void SelecionarDispositivo();

    std::string FPorta;
    TPdvDeviceType FDeviceType = TPdvDeviceType::dtNenhum;
    bool FAtivo = false;
    int FTimeOutMilissegundos = 3000;
    std::string FNomeDocumento;
    int FSendBytesCount = 0;
    int FSendBytesInterval = 0;
    int FMaxBandwidth = 0;
    std::string FArqLOG;
    std::string FRaizSysfs = "/sys";
    std::vector<posprinter::DispositivoUSB> FDispositivosUSB;
    // Why the print scheduler could not tell whether FPorta is one of its printers (empty when
    // it could), and whether SetPorta has just asked it.
    std::string FSemResposta;
    bool FSemRespostaNova = false;

    std::unique_ptr<TPdvDeviceClass> FNulo;
    std::unique_ptr<TPdvDeviceSerial> FSerial;
    std::unique_ptr<TPdvDeviceTCP> FTCP;
    std::unique_ptr<TPdvDeviceLPT> FLPT;
    std::unique_ptr<TPdvDeviceRaw> FRaw;
    std::unique_ptr<TPdvDeviceHook> FHook;
    std::unique_ptr<TPdvDeviceWinUSB> FUSB;
    std::unique_ptr<TPdvDeviceBlueTooth> FBlueTooth;
    TPdvDeviceClass* FDispositivo = nullptr;
};
