/*
 * Transports that keep one device node open from Conectar until Desconectar. The base class opens
 * the path that each subclass's CaminhoDaPorta gives, then writes and reads on that descriptor
 * against deadlines. The USB subclass resolves "usb"-style port strings and scans sysfs when no
 * device is named. The Bluetooth subclass places the text after a four-character prefix under
 * /dev.
 */
#include "posprinter/TPdvDeviceNo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "core/AsciiText.h"
#include "posprinter/TPdvTag.h"
#include "posprinter/UsbIdentificacao.h"

void TPdvDeviceNo::Conectar(const std::string& porta, int timeOutMilissegundos) {
    TPdvDeviceClass::Conectar(porta, timeOutMilissegundos);
    FDescritor.Close();
    // The connect timeout is kept and used for every write, instead of the settings' current
    // TimeOutMilissegundos.
    FTimeOut = timeOutMilissegundos;
    FCaminho = CaminhoDaPorta(porta);
    int erro = 0;
    FDescritor = posprinter::Abrir(FCaminho, posprinter::ModoAbertura::Dispositivo, false, erro);
    if (!FDescritor.valid()) {
        throw EPdvDeviceException("EFOpenError: Não foi possível abrir \"" + FCaminho +
                                  "\": " + posprinter::TextoErro(erro));
    }
}

void TPdvDeviceNo::Desconectar(bool ignorarErros) {
    TPdvDeviceClass::Desconectar(ignorarErros);
    FDescritor.Close();
}

void TPdvDeviceNo::EnviaString(std::string_view dados) {
    // Writing while not connected raises with the EBADF error text.
    if (!FDescritor.valid()) {
        throw EPdvDeviceException(FCaminho + ": " + posprinter::TextoErro(EBADF));
    }
    const size_t pedaco = Ajustes().Pedaco(dados.size());
    for (size_t posicao = 0; posicao < dados.size(); posicao += pedaco) {
        const int erro =
            posprinter::EscreverComPrazo(FDescritor.get(), dados.substr(posicao, pedaco), FTimeOut);
        if (erro != 0) {
            throw EPdvDeviceException(FCaminho + ": " + posprinter::TextoErro(erro));
        }
        posprinter::Pausa(Ajustes().SendBytesInterval);
    }
}

std::string TPdvDeviceNo::LeString(int timeOutMilissegundos, int numBytes,
                                   const std::string& terminador) {
    if (!FDescritor.valid()) {
        return {};
    }
    // A timeout of 0 or less skips the loop and returns empty. Otherwise each read gets only the
    // time left before the deadline.
    std::string lido;
    const auto prazo =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMilissegundos);
    while (std::chrono::steady_clock::now() < prazo) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            prazo - std::chrono::steady_clock::now());
        // With a byte count, each read asks for the bytes still missing. Without one, each read
        // asks for up to 4096.
        const std::string pedaco =
            posprinter::LerComPrazo(FDescritor.get(), numBytes >= 1 ? numBytes - lido.size() : 4096,
                                    static_cast<int>(resta.count()));
        lido += pedaco;
        // The loop stops on reaching the byte count. Without a count, it stops on the first data
        // when there is no terminator, or once the terminator appears anywhere.
        if (numBytes >= 1 ? static_cast<int>(lido.size()) >= numBytes
                          : (terminador.empty() ? !lido.empty()
                                                : lido.find(terminador) != std::string::npos)) {
            break;
        }
    }
    // Only when no count was given is the data cut at the first terminator, which drops the
    // terminator and everything after it. For example, "12\r\n34" with "\r\n" returns "12". If the
    // terminator never came, everything read is returned.
    if (numBytes < 1 && !terminador.empty()) {
        lido = lido.substr(0, lido.find(terminador));
    }
    return lido;
}

std::string TPdvDeviceWinUSB::CaminhoDaPorta(const std::string& porta) const {
    return Caminho(porta, Ajustes().RaizSysfs);
}

std::string TPdvDeviceWinUSB::Caminho(const std::string& porta, const std::string& raizSysfs) {
    std::string resto = porta;
    // The "usb" prefix is matched in any case, and one colon after it is dropped. So "USB:lp1"
    // gives "/dev/usb/lp1" and "/dev/usb/lp2" stays as it is.
    if (core::LowerAscii(resto.substr(0, 3)) == "usb") {
        resto.erase(0, 3);
        if (!resto.empty() && resto.front() == ':') {
            resto.erase(0, 1);
        }
    }
    if (resto.empty()) {
        // A port naming no device takes the first detected one under /dev/usb/. Failing that, it
        // takes the first detected device of any path, and "/dev/usb/lp0" when none is found.
        const auto dispositivos = posprinter::DispositivosUSB(raizSysfs);
        for (const auto& d : dispositivos) {
            if (d.Caminho.rfind("/dev/usb/", 0) == 0) {
                return d.Caminho;
            }
        }
        return dispositivos.empty() ? "/dev/usb/lp0" : dispositivos.front().Caminho;
    }
    if (resto.front() != '/') {
        return "/dev/usb/" + resto;
    }
    return resto;
}

std::string TPdvDeviceBlueTooth::CaminhoDaPorta(const std::string& porta) const {
    // The first four characters are dropped. A relative rest goes under /dev ("BTH:rfcomm0" gives
    // "/dev/rfcomm0"), an absolute rest is kept, and four characters or fewer give an empty path.
    std::string resto = porta.size() > 4 ? porta.substr(4) : std::string();
    if (!resto.empty() && resto.front() != '/') {
        return "/dev/" + resto;
    }
    return resto;
}
