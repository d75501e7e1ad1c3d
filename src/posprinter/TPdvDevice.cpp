/*
 * TPdvDevice is the port object of the printer component. It holds the port name, the settings in
 * FAjustes and an active flag. It forwards connect, send, read and query calls to a transport from
 * CriarTransporte; that transport's kind comes from the port name through DeduzirTipoPorta, or is
 * set explicitly. Setters check and store values, and serial values are pushed to an open line
 * through AplicarAjustesSeriais. Calls that can fail run inside Registrar, which logs the
 * exception before rethrowing it, and GravarLog writes timestamped lines only when a log file is
 * named. Port and type can change only while the port is inactive, and the transport is replaced
 * only when the kind actually changes.
 */
#include "posprinter/TPdvDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/AsciiText.h"
#include "platform/DateTimeFormat.h"
#include "posprinter/CriarTransporte.h"
#include "posprinter/Sistema.h"
#include "posprinter/TPdvDeviceNo.h"
#include "posprinter/TPdvDeviceRaw.h"
#include "posprinter/TPdvDeviceSerial.h"
#include "posprinter/TPdvTag.h"

// FAjustes points back to this object before the first transport is built over it. The log lambda
// captures this, which holds because FDispositivo is owned by, and destroyed with, this object.
TPdvDevice::TPdvDevice() {
    FAjustes.Ganchos = this;
    FDispositivo = posprinter::CriarTransporte(
        FTipoDispositivo, FAjustes, [this](const std::string& linha) { GravarLog(linha); });
}

// A destructor must not throw, so any failure while closing is dropped. Desativar already logs
// std::exception; catch (...) covers the rest.
TPdvDevice::~TPdvDevice() {
    try {
        Desativar();
    } catch (...) {
    }
}

// Returns whatever the action returns. On a std::exception it writes the exception's class and
// message to the log, then rethrows that same exception, so callers still see the failure.
template <class Acao>
auto TPdvDevice::Registrar(Acao&& acao) -> decltype(acao()) {
    try {
        return acao();
    } catch (const std::exception& e) {
        GravarLog(posprinter::NomeDaClasse(e) + ": " + e.what());
        throw;
    }
}

// The tests run in order and the first match wins. "/dev/ttyUSB0" is serial before the USB test is
// reached, "cupom.txt" is a file, and "NULL" is no port. Prefixes are compared in upper case,
// while device paths are compared as written. semResposta is cleared and filled only when the
// printer list cannot be read.
TPdvDeviceType TPdvDevice::DeduzirTipoPorta(const std::string& porta, std::string* semResposta) {
    if (semResposta != nullptr) {
        semResposta->clear();
    }
    const std::string p = core::UpperAscii(porta);
    using T = TPdvDeviceType;
    if (porta == "*") {
        return T::dtRawPrinter;
    }
    if (p.starts_with("NULL")) {
        return T::dtNenhum;
    }
    if (p.starts_with("TCP:")) {
        return T::dtTCP;
    }
    if (p.starts_with("RAW:")) {
        return T::dtRawPrinter;
    }
    if (p.starts_with("BTH:")) {
        return T::dtBlueTooth;
    }
    // Checked before LPT and COM, so a name such as "COM1.TXT" is a file and not a serial port.
    if (p.ends_with(".TXT") || p.starts_with("FILE:")) {
        return T::dtFile;
    }
    if (p.starts_with("LPT") || porta.starts_with("/dev/lp")) {
        return T::dtParallel;
    }
    if (p.starts_with("COM") || porta.starts_with("\\\\.\\") || porta.starts_with("/dev/tty") ||
        porta.starts_with("/dev/pts/") || porta.starts_with("/dev/serial/")) {
        return T::dtSerial;
    }
    if (p.starts_with("DLL")) {
        return T::dtHook;
    }
    if (p.starts_with("USB") || core::LowerAscii(porta.substr(0, 7)) == "\\\\?\\usb" ||
        porta.starts_with("/dev/usb/")) {
        return T::dtUSB;
    }
    // Only a name that can be a queue is asked for; a path never is.
    if (TPdvDeviceRaw::PodeSerFila(porta)) {
        const std::string procurado = core::LowerAscii(porta);
        try {
            for (const auto& impressora : TPdvDeviceRaw::Impressoras()) {
                if (core::LowerAscii(impressora) == procurado) {
                    return T::dtRawPrinter;
                }
            }
        } catch (const EPdvDeviceException& e) {
            // Whether it is a printer is unknown: activation says why.
            if (semResposta != nullptr) {
                *semResposta = e.what();
            }
        }
    }
    // Any remaining name with a slash or backslash is written as a file.
    if (porta.find('\\') != std::string::npos || porta.find('/') != std::string::npos) {
        return T::dtFile;
    }
    // A bare name that matches no printer ends here; Ativar rejects it unless it starts with
    // "NULL".
    return T::dtNenhum;
}

// Setting the current value again returns without logging or re-deducing. The active check raises
// through Registrar so the refusal is logged.
void TPdvDevice::SetPorta(const std::string& porta) {
    if (porta == FPorta) {
        return;
    }
    GravarLog("SetPorta(" + porta + ")");
    Registrar([&] {
        if (FAtivo) {
            throw EPdvDeviceException("Não é possível mudar a Porta com o Dispositivo Ativo");
        }
    });
    std::string valor(core::TrimControls(porta));
    const std::string maiusculas = core::UpperAscii(valor);
    // Only LPT and COM names are upper-cased, so "com1" is stored as "COM1"; paths keep their case
    // because the path tests compare them as written.
    if (maiusculas.starts_with("LPT") || maiusculas.starts_with("COM")) {
        valor = maiusculas;
    }
    FPorta = valor;
    // The USB list belongs to the old port. FSemRespostaNova marks the deduction just made as
    // fresh for the next Ativar.
    FDispositivosUSB.clear();
    FAjustes.DeviceType = DeduzirTipoPorta(FPorta, &FSemResposta);
    FSemRespostaNova = true;
    SelecionarDispositivo();
}

// Checks the requested type against the one deduced from the port. Types at or after dtTCP in the
// enum must match exactly. File and serial may stand for each other: port "COM1" accepts dtFile
// but rejects dtTCP. The remaining types are not checked.
void TPdvDevice::SetDeviceType(TPdvDeviceType tipo) {
    Registrar([&] {
        const TPdvDeviceType deduzido = DeduzirTipoPorta(FPorta);
        const auto arquivoOuSerial = [](TPdvDeviceType t) {
            return t == TPdvDeviceType::dtFile || t == TPdvDeviceType::dtSerial;
        };
        bool confere = true;
        if (tipo >= TPdvDeviceType::dtTCP) {
            confere = deduzido == tipo;
        } else if (arquivoOuSerial(tipo)) {
            confere = arquivoOuSerial(deduzido);
        }
        if (!confere) {
            throw EPdvDeviceException(
                "Tipo de dispositivo informado não condiz com o valor da Porta");
        }
        // While active only the current type may be set again.
        if (FAtivo && tipo != FAjustes.DeviceType) {
            throw EPdvDeviceException("Não é possível mudar a Porta com o Dispositivo Ativo");
        }
    });
    FAjustes.DeviceType = tipo;
    SelecionarDispositivo();
}

// An unchanged type keeps the existing transport and any connection it has; assigning a new one
// destroys the old.
void TPdvDevice::SelecionarDispositivo() {
    if (FAjustes.DeviceType == FTipoDispositivo) {
        return;
    }
    FDispositivo = posprinter::CriarTransporte(
        FAjustes.DeviceType, FAjustes, [this](const std::string& linha) { GravarLog(linha); });
    FTipoDispositivo = FAjustes.DeviceType;
}

void TPdvDevice::SetTimeOutMilissegundos(int value) {
    FAjustes.TimeOutMilissegundos = value;
}

// Whole seconds, at least 1: 500 ms reports 1, 2500 ms reports 2.
int TPdvDevice::TimeOut() const {
    return std::max(1, FAjustes.TimeOutMilissegundos / 1000);
}

// Values below 1 become 1, that is 1000 ms.
void TPdvDevice::SetTimeOut(int segundos) {
    SetTimeOutMilissegundos(std::max(segundos, 1) * 1000);
}

std::string TPdvDevice::NomeDocumento() const {
    return FAjustes.Documento();
}

void TPdvDevice::SetNomeDocumento(std::string_view nome) {
    FAjustes.NomeDocumento = std::string(core::TrimControls(nome));
}

// An out-of-range value raises before anything is stored. AplicarAjustesSeriais runs inside
// Registrar, so its failure is logged too.
void TPdvDevice::SetBaud(int value) {
    Registrar([&] {
        if (value < 50 || value > 4000000) {
            throw EPdvDeviceException(
                "Valor deve estar na faixa de 50 a 4000000.\n"
                "Normalmente os equipamentos Seriais utilizam: 9600");
        }
        FAjustes.Serial.Baud = value;
        AplicarAjustesSeriais();
    });
}

void TPdvDevice::SetData(int value) {
    Registrar([&] {
        if (value < 5 || value > 8) {
            throw EPdvDeviceException(
                "Valor deve estar na faixa de 5 a 8.\n"
                "Normalmente os equipamentos Seriais utilizam: 7 ou 8");
        }
        FAjustes.Serial.Data = value;
        AplicarAjustesSeriais();
    });
}

void TPdvDevice::SetParity(TPdvSerialParity value) {
    Registrar([&] {
        FAjustes.Serial.Parity = value;
        AplicarAjustesSeriais();
    });
}

void TPdvDevice::SetStop(TPdvSerialStop value) {
    Registrar([&] {
        FAjustes.Serial.Stop = value;
        AplicarAjustesSeriais();
    });
}

void TPdvDevice::SetHandShake(TPdvHandShake value) {
    Registrar([&] { MudarHandShake(value); });
}

// The handshake drives both flags: RTS/CTS turns on hardware flow, XON/XOFF software flow, and
// DTR/DSR or none turns both off.
void TPdvDevice::MudarHandShake(TPdvHandShake value) {
    posprinter::AjustesSerial& serial = FAjustes.Serial;
    serial.HandShake = value;
    serial.HardFlow = value == TPdvHandShake::hsRTS_CTS;
    serial.SoftFlow = value == TPdvHandShake::hsXON_XOFF;
    AplicarAjustesSeriais();
}

// The flow flags and the handshake follow each other; the port takes them with the next
// setting that it applies.
void TPdvDevice::SetHardFlow(bool value) {
    posprinter::AjustesSerial& serial = FAjustes.Serial;
    serial.HardFlow = value;
    if (value) {
        serial.HandShake = TPdvHandShake::hsRTS_CTS;
    } else if (serial.HandShake == TPdvHandShake::hsRTS_CTS) {
        serial.HandShake = TPdvHandShake::hsNenhum;
    }
}

void TPdvDevice::SetSoftFlow(bool value) {
    posprinter::AjustesSerial& serial = FAjustes.Serial;
    serial.SoftFlow = value;
    if (value) {
        serial.HandShake = TPdvHandShake::hsXON_XOFF;
    } else if (serial.HandShake == TPdvHandShake::hsXON_XOFF) {
        serial.HandShake = TPdvHandShake::hsNenhum;
    }
}

void TPdvDevice::SetMaxBandwidth(int value) {
    // A negative value is stored as 0, no limit.
    FAjustes.MaxBandwidth = std::max(value, 0);
}

void TPdvDevice::SetRaizSysfs(std::string raiz) {
    FAjustes.RaizSysfs = std::move(raiz);
    // The USB list is read under this root, so it is dropped and rebuilt on its next use.
    FDispositivosUSB.clear();
}

// Active already is a no-op. FAtivo is set only after Conectar returns, so a failed connection
// leaves the port inactive.
void TPdvDevice::Ativar() {
    if (FAtivo) {
        return;
    }
    GravarLog(std::string("Ativar - Tipo: ") + posprinter::NomeTipo(FAjustes.DeviceType) +
              ", Porta: " + FPorta);
    Registrar([&] {
        if (FAjustes.DeviceType == TPdvDeviceType::dtNenhum && !FSemResposta.empty()) {
            // The print scheduler could not say whether the port names one of its printers.
            // It is asked once per activation: the first one after SetPorta has its answer.
            if (!FSemRespostaNova) {
                // A later activation asks the print scheduler again and rebuilds the transport if
                // the answer changes the type.
                FAjustes.DeviceType = DeduzirTipoPorta(FPorta, &FSemResposta);
                SelecionarDispositivo();
            }
            FSemRespostaNova = false;
            if (!FSemResposta.empty()) {
                throw EPdvDeviceException(FSemResposta);
            }
        }
        // An empty port, or a name that resolved to nothing, is refused; a "NULL..." port is
        // accepted and gets the base transport.
        if (FPorta.empty() || (FAjustes.DeviceType == TPdvDeviceType::dtNenhum &&
                               !core::UpperAscii(FPorta).starts_with("NULL"))) {
            throw EPdvDeviceException("Porta não definida");
        }
        FDispositivo->Conectar(FPorta, FAjustes.TimeOutMilissegundos);
    });
    FAtivo = true;
}

// A failure while disconnecting is logged, not raised, and the port counts as inactive anyway, so
// the next Ativar connects again.
void TPdvDevice::Desativar() {
    if (!FAtivo) {
        return;
    }
    GravarLog("Desativar - Porta: " + FPorta);
    try {
        FDispositivo->Desconectar(true);
    } catch (const std::exception& e) {
        GravarLog(posprinter::NomeDaClasse(e) + ": " + e.what());
    }
    FAtivo = false;
}

void TPdvDevice::EnviaString(std::string_view bytes) {
    // Logged before sending, so a failed send still shows the bytes that were tried.
    GravarLog("EnviaString: ", bytes, true);
    Registrar([&] { FDispositivo->EnviaString(bytes); });
}

void TPdvDevice::EnviaByte(unsigned char byte) {
    const char c = static_cast<char>(byte);
    GravarLog("EnviaByte: ", std::string_view(&c, 1), true);
    Registrar([&] { FDispositivo->EnviaByte(byte); });
}

std::string TPdvDevice::LeString(int timeOutMilissegundos, int numBytes,
                                 const std::string& terminador) {
    // A timeout below 1 ms means the port's configured timeout; the bytes read are logged only
    // after a successful read.
    const int timeout =
        timeOutMilissegundos < 1 ? FAjustes.TimeOutMilissegundos : timeOutMilissegundos;
    const std::string lido =
        Registrar([&] { return FDispositivo->LeString(timeout, numBytes, terminador); });
    GravarLog("LeString: ", lido, true);
    return lido;
}

unsigned char TPdvDevice::LeByte(int timeOutMilissegundos) {
    const int timeout =
        timeOutMilissegundos < 1 ? FAjustes.TimeOutMilissegundos : timeOutMilissegundos;
    // A failed read raises from Registrar, so no byte is logged.
    const unsigned char lido = Registrar([&] { return FDispositivo->LeByte(timeout); });
    const char c = static_cast<char>(lido);
    GravarLog("LeByte: ", std::string_view(&c, 1), true);
    return lido;
}

void TPdvDevice::Limpar() {
    GravarLog("Limpar");
    Registrar([&] { FDispositivo->Limpar(); });
}

int TPdvDevice::BytesParaLer() {
    const int n = Registrar([&] { return FDispositivo->BytesParaLer(); });
    GravarLog("BytesParaLer: " + std::to_string(n));
    return n;
}

bool TPdvDevice::EmLinha(int segundos) {
    // Seconds become milliseconds, at least 1000.
    const bool ok = Registrar([&] { return FDispositivo->EmLinha(std::max(segundos, 1) * 1000); });
    GravarLog(std::string("EmLinha: ") + (ok ? "True" : "False"));
    return ok;
}

// Serial settings, bandwidth limit and send-byte pacing are reset first, so any key the text
// leaves out goes back to its default. The text is upper-cased, so keys and values are matched in
// any case.
void TPdvDevice::SetParamsString(std::string_view texto) {
    FAjustes.Serial = {};
    SetMaxBandwidth(0);
    FAjustes.SendBytesCount = 0;
    FAjustes.SendBytesInterval = 0;
    const std::string s = core::UpperAscii(core::TrimControls(texto));
    // What follows the first occurrence of `chave`, without "=" and blanks, up to a blank.
    const auto valor = [&](std::string_view chave, bool& achou) -> std::string {
        const size_t pos = s.find(chave);
        achou = pos != std::string::npos;
        if (!achou) {
            return {};
        }
        std::string_view resto = core::TrimControls(std::string_view(s).substr(pos + chave.size()));
        if (!resto.empty() && resto.front() == '=') {
            resto = core::TrimControls(resto.substr(1));
        }
        // The value ends at the first space. For "baud=9600 data=8", BAUD gives "9600" and DATA
        // gives "8".
        return std::string(resto.substr(0, resto.find(' ')));
    };
    const auto numero = [](const std::string& v, int& out) {
        // Digits only, at most nine, so std::stoi never overflows and signs are rejected. A number
        // that is not valid is skipped rather than raised, but SetBaud and SetData still raise on
        // an out-of-range value.
        if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        out = std::stoi(v);
        return true;
    };
    bool achou = false;
    int n = 0;
    if (const std::string v = valor("BAUD", achou); achou && numero(v, n)) {
        SetBaud(n);
    }
    if (const std::string v = valor("PARITY", achou); achou && !v.empty()) {
        const std::string_view letras = "NOEMS";
        // Only the first letter counts: "NONE" gives 'N', position 0. The letter's position in
        // "NOEMS" is cast straight to TPdvSerialParity.
        const size_t i = letras.find(v.front());
        if (i != std::string_view::npos) {
            FAjustes.Serial.Parity = static_cast<TPdvSerialParity>(i);
            AplicarAjustesSeriais();
        }
    }
    if (const std::string v = valor("DATA", achou); achou && numero(v, n)) {
        SetData(n);
    }
    if (const std::string v = valor("STOP", achou); achou) {
        const auto parar = [&](TPdvSerialStop stop) {
            FAjustes.Serial.Stop = stop;
            AplicarAjustesSeriais();
        };
        // Only "1", "1,5"/"1.5" and "2" are taken; any other value leaves the reset default.
        if (v == "1") {
            parar(TPdvSerialStop::s1);
        } else if (v == "1,5" || v == "1.5") {
            parar(TPdvSerialStop::s1eMeio);
        } else if (v == "2") {
            parar(TPdvSerialStop::s2);
        }
    }
    // The flags follow whether the words appear anywhere in the text; a HANDSHAKE key that comes
    // after overrides both.
    SetHardFlow(s.find("HARDFLOW") != std::string::npos);
    SetSoftFlow(s.find("SOFTFLOW") != std::string::npos);
    // A handshake word that is not recognized leaves the flags as the two lines above set them.
    if (const std::string v = valor("HANDSHAKE", achou); achou) {
        if (v == "XON/XOFF") {
            MudarHandShake(TPdvHandShake::hsXON_XOFF);
        } else if (v == "RTS/CTS") {
            MudarHandShake(TPdvHandShake::hsRTS_CTS);
        } else if (v == "DTR/DSR") {
            MudarHandShake(TPdvHandShake::hsDTR_DSR);
        }
    }
    if (const std::string v = valor("MAXBANDWIDTH", achou); achou && numero(v, n)) {
        SetMaxBandwidth(n);
    }
    if (const std::string v = valor("SENDBYTESCOUNT", achou); achou && numero(v, n)) {
        SetSendBytesCount(n);
    }
    if (const std::string v = valor("SENDBYTESINTERVAL", achou); achou && numero(v, n)) {
        SetSendBytesInterval(n);
    }
}

// COM1 up to ultimaPorta are probed one by one, then the serial devices of the USB list are
// appended by path.
void TPdvDevice::AcharPortasSeriais(std::vector<std::string>& lista, int ultimaPorta) {
    for (int n = 1; n <= ultimaPorta; ++n) {
        if (posprinter::sistema::SerialPresente(n)) {
            lista.push_back("COM" + std::to_string(n));
        }
    }
    for (const auto& d : posprinter::DispositivosUSB(FAjustes.RaizSysfs)) {
        if (d.Caminho.starts_with("/dev/tty")) {
            lista.push_back(d.Caminho);
        }
    }
}

void TPdvDevice::AcharPortasRAW(std::vector<std::string>& lista) {
    // A failure to read the printer list is not caught here and reaches the caller.
    for (const auto& impressora : TPdvDeviceRaw::Impressoras()) {
        lista.push_back("RAW:" + impressora);
    }
}

void TPdvDevice::AcharPortasUSB(std::vector<std::string>& lista) {
    for (const auto& d : posprinter::DispositivosUSB(FAjustes.RaizSysfs)) {
        if (d.Caminho.starts_with("/dev/usb/")) {
            lista.push_back(d.Caminho);
        }
    }
}

void TPdvDevice::AcharPortasBlueTooth(std::vector<std::string>& lista) {
    std::vector<std::string> achadas;
    std::error_code ec;
    // A missing or unreadable /dev sets the error code, which ends the loop with nothing found;
    // sorting keeps the order the same between calls.
    for (std::filesystem::directory_iterator it("/dev", ec), fim; !ec && it != fim;
         it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        if (nome.starts_with("rfcomm")) {
            achadas.push_back("BTH:/dev/" + nome);
        }
    }
    std::sort(achadas.begin(), achadas.end());
    lista.insert(lista.end(), achadas.begin(), achadas.end());
}

void TPdvDevice::AcharPortas(std::vector<std::string>& lista) {
    // Order of the list: USB printers, serial ports up to COM64, print queues, Bluetooth links.
    AcharPortasUSB(lista);
    AcharPortasSeriais(lista, 64);
    AcharPortasRAW(lista);
    AcharPortasBlueTooth(lista);
}

void TPdvDevice::DetectarTipoEProtocoloDispositivoUSB(int& tipo, int& protocolo) {
    // Both outputs are 0 unless the port is serial or USB and appears in the USB list.
    tipo = 0;
    protocolo = 0;
    if (FAjustes.DeviceType != TPdvDeviceType::dtSerial &&
        FAjustes.DeviceType != TPdvDeviceType::dtUSB) {
        return;
    }
    if (FDispositivosUSB.empty()) {
        FDispositivosUSB = posprinter::DispositivosUSB(FAjustes.RaizSysfs);
    }
    std::string caminho = FAjustes.DeviceType == TPdvDeviceType::dtSerial
                              ? TPdvDeviceSerial::CaminhoDispositivo(FPorta)
                              : TPdvDeviceWinUSB::Caminho(FPorta, FAjustes.RaizSysfs);
    std::error_code ec;
    // The port path is resolved through links so a name such as one under /dev/serial/ matches the
    // device path in the list; if it cannot be resolved, the path is used as given.
    const std::filesystem::path real = std::filesystem::canonical(caminho, ec);
    if (!ec) {
        caminho = real.string();
    }
    for (const auto& d : FDispositivosUSB) {
        if (d.Caminho != caminho) {
            continue;
        }
        const posprinter::IdentificacaoUSB id =
            posprinter::Identificar(TabelaUSB, d.Vendor, d.Produto);
        tipo = id.Tipo;
        protocolo = id.Protocolo;
        // A USB port that turns out to be a serial adapter is used as the serial port it is.
        if (FAjustes.DeviceType == TPdvDeviceType::dtUSB && d.Caminho.starts_with("/dev/tty") &&
            !FAtivo) {
            // Only while inactive, since SetPorta raises when active; the new path deduces to a
            // serial port.
            SetPorta(d.Caminho);
        }
        return;
    }
}

void TPdvDevice::GravarLog(const std::string& texto, std::string_view dados, bool comDados) {
    // With no log file named, nothing is formatted or written.
    if (FArqLOG.empty()) {
        return;
    }
    // Each line reads "-- " plus a day/month and millisecond time, then the text, then the data
    // bytes in readable form when comDados is set.
    std::string linha = "-- " + platform::FormatDateTime("dd/mm hh:nn:ss:zzz") + " " + texto;
    if (comDados) {
        linha += posprinter::BytesLegiveis(dados);
    }
    linha += "\n";
    core::AppendLogLine(FArqLOG, linha, posprinter::kRegrasLog);
}
