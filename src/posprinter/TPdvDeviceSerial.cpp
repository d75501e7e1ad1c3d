#include "posprinter/TPdvDeviceSerial.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <boost/asio/write.hpp>

#include <chrono>
#include <thread>

#include "posprinter/TPdvDevice.h"

namespace asio = boost::asio;

TPdvDeviceSerial::TPdvDeviceSerial(TPdvDevice* dono)
    : TPdvDeviceClass(dono),
      FCanal(
          FIo,
          [this](std::string_view d, auto fim) {
              FPorta.async_write_some(asio::buffer(d.data(), d.size()), std::move(fim));
          },
          [this](char* b, size_t n, auto fim) {
              FPorta.async_read_some(asio::buffer(b, n), std::move(fim));
          },
          [this] {
              boost::system::error_code ignorado;
              FPorta.cancel(ignorado);
          }) {}

TPdvDeviceSerial::~TPdvDeviceSerial() {
    boost::system::error_code ignorado;
    FPorta.close(ignorado);
}

std::string TPdvDeviceSerial::CaminhoDispositivo(const std::string& porta) {
    std::string nome = porta;
    if (nome.rfind("\\\\.\\", 0) == 0) {
        nome.erase(0, 4);
    }
    if (nome.size() > 3 && (nome.rfind("COM", 0) == 0 || nome.rfind("com", 0) == 0)) {
        const std::string numero = nome.substr(3);
        if (numero.find_first_not_of("0123456789") == std::string::npos && numero.size() < 6) {
            const int n = std::stoi(numero);
            if (n >= 1) {
                return "/dev/ttyS" + std::to_string(n - 1);
            }
        }
    }
    return nome;
}

void TPdvDeviceSerial::SetBaud(int value) {
    if (value < 50 || value > 4000000) {
        throw EPdvDeviceException(
            "Valor deve estar na faixa de 50 a 4000000.\n"
            "Normalmente os equipamentos Seriais utilizam: 9600");
    }
    FBaud = value;
    Configurar();
}

void TPdvDeviceSerial::SetData(int value) {
    if (value < 5 || value > 8) {
        throw EPdvDeviceException(
            "Valor deve estar na faixa de 5 a 8.\n"
            "Normalmente os equipamentos Seriais utilizam: 7 ou 8");
    }
    FData = value;
    Configurar();
}

void TPdvDeviceSerial::SetParity(TPdvSerialParity value) {
    FParity = value;
    Configurar();
}

void TPdvDeviceSerial::SetStop(TPdvSerialStop value) {
    FStop = value;
    Configurar();
}

void TPdvDeviceSerial::SetHandShake(TPdvHandShake value) {
    FHandShake = value;
    FHardFlow = value == TPdvHandShake::hsRTS_CTS;
    FSoftFlow = value == TPdvHandShake::hsXON_XOFF;
    Configurar();
}

void TPdvDeviceSerial::SetHardFlow(bool value) {
    FHardFlow = value;
    if (value) {
        FHandShake = TPdvHandShake::hsRTS_CTS;
    } else if (FHandShake == TPdvHandShake::hsRTS_CTS) {
        FHandShake = TPdvHandShake::hsNenhum;
    }
}

void TPdvDeviceSerial::SetSoftFlow(bool value) {
    FSoftFlow = value;
    if (value) {
        FHandShake = TPdvHandShake::hsXON_XOFF;
    } else if (FHandShake == TPdvHandShake::hsXON_XOFF) {
        FHandShake = TPdvHandShake::hsNenhum;
    }
}

void TPdvDeviceSerial::RestaurarPadroes() {
    FBaud = 9600;
    FData = 8;
    FParity = TPdvSerialParity::pNone;
    FStop = TPdvSerialStop::s1;
    FHandShake = TPdvHandShake::hsNenhum;
    FHardFlow = false;
    FSoftFlow = false;
    FMaxBandwidth = 0;
}

void TPdvDeviceSerial::Configurar() {
    if (!FPorta.is_open()) {
        return;
    }
    // Speed and data bits through Asio; parity, stop bits and flow control straight in
    // the terminal settings, which also know mark and space parity and both flow
    // controls at once.
    boost::system::error_code ec;
    FPorta.set_option(asio::serial_port_base::baud_rate(static_cast<unsigned>(FBaud)), ec);
    if (!ec) {
        FPorta.set_option(asio::serial_port_base::character_size(static_cast<unsigned>(FData)), ec);
    }
    if (ec) {
        throw EPdvDeviceException(ec.message());
    }
    const int fd = FPorta.native_handle();
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        throw EPdvDeviceException(std::error_code(errno, std::generic_category()).message());
    }
    tio.c_cflag &= static_cast<tcflag_t>(~(PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS));
    tio.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | IXANY | INPCK));
    switch (FParity) {
        case TPdvSerialParity::pNone:
            break;
        case TPdvSerialParity::pOdd:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case TPdvSerialParity::pEven:
            tio.c_cflag |= PARENB;
            break;
        case TPdvSerialParity::pMark:
            tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case TPdvSerialParity::pSpace:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
    }
    if (FParity != TPdvSerialParity::pNone) {
        tio.c_iflag |= INPCK;
    }
    // The line has no 1.5 stop bits of its own: with 5 data bits the UART sends 1.5 when
    // two are asked for.
    if (FStop != TPdvSerialStop::s1) {
        tio.c_cflag |= CSTOPB;
    }
    if (FHardFlow) {
        tio.c_cflag |= CRTSCTS;
    }
    if (FSoftFlow) {
        tio.c_iflag |= IXON | IXOFF;
    }
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        throw EPdvDeviceException(std::error_code(errno, std::generic_category()).message());
    }
    // Handshake lines: a device without modem lines (a pseudo-terminal) just has none.
    int linha = 0;
    if (FHandShake == TPdvHandShake::hsRTS_CTS) {
        linha = TIOCM_RTS;
    } else if (FHandShake == TPdvHandShake::hsDTR_DSR) {
        linha = TIOCM_DTR;
    }
    if (linha != 0) {
        ioctl(fd, TIOCMBIS, &linha);
    }
}

void TPdvDeviceSerial::Conectar(const std::string& porta, int timeOutMilissegundos) {
    TPdvDeviceClass::Conectar(porta, timeOutMilissegundos);
    Desconectar(true);
    FTimeOut = timeOutMilissegundos;
    const std::string caminho = CaminhoDispositivo(porta);
    boost::system::error_code ec;
    FPorta.open(caminho, ec);
    if (ec) {
        boost::system::error_code ignorado;
        FPorta.close(ignorado);
        if (ec == boost::system::errc::no_such_file_or_directory ||
            ec == boost::system::errc::no_such_device) {
            throw EPdvDeviceException("Porta " + porta + " não encontrada");
        }
        throw EPdvDeviceException(ec.message());
    }
    try {
        Configurar();
    } catch (...) {
        boost::system::error_code ignorado;
        FPorta.close(ignorado);
        throw;
    }
    Limpar();
}

void TPdvDeviceSerial::Desconectar(bool ignorarErros) {
    TPdvDeviceClass::Desconectar(ignorarErros);
    if (!FPorta.is_open()) {
        return;
    }
    boost::system::error_code ec;
    FPorta.close(ec);
    FCanal.DescartarPendentes();
    if (ec && !ignorarErros) {
        throw EPdvDeviceException(ec.message());
    }
}

bool TPdvDeviceSerial::EmLinha(int timeOutMilissegundos) {
    if (!FPorta.is_open()) {
        return false;
    }
    int linha = 0;
    if (FHandShake == TPdvHandShake::hsRTS_CTS) {
        linha = TIOCM_CTS;
    } else if (FHandShake == TPdvHandShake::hsDTR_DSR) {
        linha = TIOCM_DSR;
    } else {
        return true;
    }
    const auto prazo =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMilissegundos);
    while (true) {
        int estado = 0;
        if (ioctl(FPorta.native_handle(), TIOCMGET, &estado) == 0 && (estado & linha) != 0) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= prazo) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int TPdvDeviceSerial::BytesParaLer() {
    if (!FPorta.is_open()) {
        return 0;
    }
    int n = 0;
    ioctl(FPorta.native_handle(), FIONREAD, &n);
    return n + static_cast<int>(FCanal.Pendentes());
}

void TPdvDeviceSerial::EnviaString(std::string_view dados) {
    if (!FPorta.is_open()) {
        throw EPdvDeviceException("Erro ao enviar dados para a porta: " + Porta());
    }
    const size_t pedaco =
        Dono().SendBytesCount() > 0 ? static_cast<size_t>(Dono().SendBytesCount()) : dados.size();
    posprinter::LimiteBanda banda;
    int falhas = 0;
    size_t posicao = 0;
    while (posicao < dados.size() && falhas < 10) {
        const std::string_view trecho = dados.substr(posicao, pedaco);
        boost::system::error_code ec;
        const size_t aceitos = FCanal.EscreverAlguns(trecho, FTimeOut, ec);
        if (aceitos > 0) {
            falhas = 0;
            posicao += aceitos;
            banda.Enviados(aceitos, FMaxBandwidth);
        } else {
            ++falhas;
            Dono().GravarLog("TPdvDeviceSerial.EnviaString: nada aceito, tentativa " +
                             std::to_string(falhas) + (ec ? " (" + ec.message() + ")" : ""));
        }
        posprinter::Pausa(Dono().SendBytesInterval());
    }
    if (posicao < dados.size()) {
        throw EPdvDeviceException("Erro ao enviar dados para a porta: " + Porta());
    }
}

std::string TPdvDeviceSerial::LeString(int timeOutMilissegundos, int numBytes,
                                       const std::string& terminador) {
    if (!FPorta.is_open()) {
        return {};
    }
    return FCanal.Ler(timeOutMilissegundos, numBytes, terminador);
}

void TPdvDeviceSerial::Limpar() {
    FCanal.DescartarPendentes();
    if (FPorta.is_open()) {
        tcflush(FPorta.native_handle(), TCIOFLUSH);
    }
}
