/*
 * Gives the serial and parallel port operations their Windows form: port names, presence checks,
 * line settings through the DCB structure, modem status and buffer control. Port numbers are used
 * as given, so port 1 is COM1. Failures are reported with the text the system gives for
 * GetLastError.
 */
#include "posprinter/Sistema.h"

#include <windows.h>

#include <system_error>

namespace posprinter::sistema {

namespace {

std::string UltimoErro() {
    return std::system_category().message(static_cast<int>(::GetLastError()));
}

}  // namespace

std::string CaminhoSerial(int n) {
    // The "\\.\" device prefix lets ports above COM9, such as COM10, be opened; the same form
    // works for COM1 to COM9.
    return "\\\\.\\COM" + std::to_string(n);
}

std::string CaminhoParalela(int n) {
    // A bare name: "LPT1" for port 1.
    return "LPT" + std::to_string(n);
}

// Opens with no sharing, so a port already held by another program fails with access denied, which
// still counts as present.
bool SerialPresente(int n) {
    const std::wstring caminho = L"\\\\.\\COM" + std::to_wstring(n);
    HANDLE porta = ::CreateFileW(caminho.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (porta == INVALID_HANDLE_VALUE) {
        // In use by another program: it is there all the same.
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    const bool responde = ::GetCommState(porta, &dcb) != 0;
    ::CloseHandle(porta);
    return responde;
}

std::string AjustarLinha(LinhaNativa linha, const AjustesSerial& serial) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetCommState(linha, &dcb) == 0) {
        return UltimoErro();
    }
    switch (serial.Parity) {
        case TPdvSerialParity::pNone:
            dcb.Parity = NOPARITY;
            break;
        case TPdvSerialParity::pOdd:
            dcb.Parity = ODDPARITY;
            break;
        case TPdvSerialParity::pEven:
            dcb.Parity = EVENPARITY;
            break;
        case TPdvSerialParity::pMark:
            dcb.Parity = MARKPARITY;
            break;
        case TPdvSerialParity::pSpace:
            dcb.Parity = SPACEPARITY;
            break;
    }
    dcb.fParity = serial.Parity != TPdvSerialParity::pNone ? TRUE : FALSE;
    // The DCB has its own 1.5 stop-bit value, used when stop bits other than one are asked for
    // with 5 data bits; with 6 to 8 data bits it sends two.
    dcb.StopBits = serial.Stop == TPdvSerialStop::s1 ? ONESTOPBIT
                   : serial.Data == 5                ? ONE5STOPBITS
                                                     : TWOSTOPBITS;
    dcb.fOutxCtsFlow = serial.HardFlow ? TRUE : FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fOutX = serial.SoftFlow ? TRUE : FALSE;
    dcb.fInX = serial.SoftFlow ? TRUE : FALSE;
    // Hardware flow lets the driver drive RTS. Otherwise RTS is held on only for the RTS/CTS
    // handshake, and off for every other choice.
    dcb.fRtsControl = serial.HardFlow                                ? RTS_CONTROL_HANDSHAKE
                      : serial.HandShake == TPdvHandShake::hsRTS_CTS ? RTS_CONTROL_ENABLE
                                                                     : RTS_CONTROL_DISABLE;
    dcb.fDtrControl =
        serial.HandShake == TPdvHandShake::hsDTR_DSR ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    if (::SetCommState(linha, &dcb) == 0) {
        return UltimoErro();
    }
    return {};
}

bool SinalPresente(LinhaNativa linha, TPdvHandShake handShake) {
    DWORD estado = 0;
    const DWORD sinal = handShake == TPdvHandShake::hsRTS_CTS ? MS_CTS_ON : MS_DSR_ON;
    return ::GetCommModemStatus(linha, &estado) != 0 && (estado & sinal) != 0;
}

// ClearCommError also clears the port's error state. If it fails, nothing is reported as received.
int BytesRecebidos(LinhaNativa linha) {
    DWORD erros = 0;
    COMSTAT estado{};
    return ::ClearCommError(linha, &erros, &estado) != 0 ? static_cast<int>(estado.cbInQue) : 0;
}

// Drops both the receive and the transmit queues.
void Descartar(LinhaNativa linha) {
    ::PurgeComm(linha, PURGE_RXCLEAR | PURGE_TXCLEAR);
}

}  // namespace posprinter::sistema
