/*
 * Gives the serial and parallel port operations their POSIX form: port names, presence checks,
 * line settings through termios, modem-line status and buffer control. Port numbers are 1-based,
 * as the user sees them, and are mapped onto the 0-based device nodes.
 */
#include "posprinter/Sistema.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace posprinter::sistema {

// Port 1 is "/dev/ttyS0".
std::string CaminhoSerial(int n) {
    return "/dev/ttyS" + std::to_string(n - 1);
}

// Port 1 is "/dev/lp0".
std::string CaminhoParalela(int n) {
    return "/dev/lp" + std::to_string(n - 1);
}

// A port counts as present when it opens and answers tcgetattr. It also counts when open fails
// with an error other than the excluded ones, such as EBUSY.
bool SerialPresente(int n) {
    const std::string caminho = CaminhoSerial(n);
    const int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int erro = fd < 0 ? errno : 0;
    termios tio{};
    const bool responde = fd >= 0 && tcgetattr(fd, &tio) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    // Missing ports, ports we may not open and ports without hardware behind them are left out.
    return responde || (fd < 0 && erro != ENOENT && erro != EACCES && erro != EIO &&
                        erro != ENXIO && erro != ENODEV);
}

// Returns an empty string on success, or the system's message for the failing call.
std::string AjustarLinha(LinhaNativa fd, const AjustesSerial& serial) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        return std::error_code(errno, std::generic_category()).message();
    }
    // Clears every parity, stop-bit and flow bit first, so settings left over from an earlier
    // configuration cannot add to the new ones.
    tio.c_cflag &= static_cast<tcflag_t>(~(PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS));
    tio.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | IXANY | INPCK));
    switch (serial.Parity) {
        case TPdvSerialParity::pNone:
            break;
        case TPdvSerialParity::pOdd:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case TPdvSerialParity::pEven:
            tio.c_cflag |= PARENB;
            break;
        case TPdvSerialParity::pMark:
            // Mark and space parity use CMSPAR (stick parity): with PARODD the parity bit is
            // always 1, and without it always 0.
            tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case TPdvSerialParity::pSpace:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
    }
    if (serial.Parity != TPdvSerialParity::pNone) {
        tio.c_iflag |= INPCK;
    }
    // The line has no 1.5 stop bits of its own: with 5 data bits the UART sends 1.5 when
    // two are asked for.
    if (serial.Stop != TPdvSerialStop::s1) {
        tio.c_cflag |= CSTOPB;
    }
    if (serial.HardFlow) {
        tio.c_cflag |= CRTSCTS;
    }
    if (serial.SoftFlow) {
        tio.c_iflag |= IXON | IXOFF;
    }
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        return std::error_code(errno, std::generic_category()).message();
    }
    // Handshake lines: a device without modem lines (a pseudo-terminal) just has none.
    int linha = 0;
    if (serial.HandShake == TPdvHandShake::hsRTS_CTS) {
        linha = TIOCM_RTS;
    } else if (serial.HandShake == TPdvHandShake::hsDTR_DSR) {
        linha = TIOCM_DTR;
    }
    if (linha != 0) {
        ioctl(fd, TIOCMBIS, &linha);
    }
    return {};
}

// CTS is read for RTS/CTS and DSR for any other handshake; a failed ioctl reads as no signal.
bool SinalPresente(LinhaNativa fd, TPdvHandShake handShake) {
    const int linha = handShake == TPdvHandShake::hsRTS_CTS ? TIOCM_CTS : TIOCM_DSR;
    int estado = 0;
    return ioctl(fd, TIOCMGET, &estado) == 0 && (estado & linha) != 0;
}

// If FIONREAD fails, `n` stays 0, so an error reads as nothing received.
int BytesRecebidos(LinhaNativa fd) {
    int n = 0;
    ioctl(fd, FIONREAD, &n);
    return n;
}

// Drops both unread input and unsent output.
void Descartar(LinhaNativa fd) {
    tcflush(fd, TCIOFLUSH);
}

}  // namespace posprinter::sistema
