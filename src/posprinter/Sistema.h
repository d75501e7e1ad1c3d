#pragma once

#include <boost/asio/serial_port.hpp>

#include <string>

#include "posprinter/AjustesPorta.h"

// What the receipt printer's ports ask of the system, one file per system (posix/, windows/):
// the devices behind COMn and LPTn, and a serial line's settings and modem lines.
namespace posprinter::sistema {

using LinhaNativa = boost::asio::serial_port::native_handle_type;

// The device of serial port number `n` (COMn, from 1): /dev/ttyS<n-1> on Linux, \\.\COMn on
// Windows.
std::string CaminhoSerial(int n);
// The device of parallel port number `n` (LPTn, from 1): /dev/lp<n-1> on Linux, LPTn on
// Windows.
std::string CaminhoParalela(int n);
// Whether serial port number `n` is there: it opens and answers as a serial line, or it exists
// and only this user may not open it now.
bool SerialPresente(int n);

// Parity (mark and space too), stop bits (1.5 with 5 data bits when two are asked for), both
// flow controls and the handshake line of an open serial line; speed and data bits are Asio's.
// Empty when done, otherwise the system's reason.
std::string AjustarLinha(LinhaNativa linha, const AjustesSerial& serial);
// Whether the line that `handShake` watches (CTS for RTS/CTS, DSR for DTR/DSR) is up.
bool SinalPresente(LinhaNativa linha, TPdvHandShake handShake);
// Bytes received and not read yet.
int BytesRecebidos(LinhaNativa linha);
// Drops what waits in both directions.
void Descartar(LinhaNativa linha);

}  // namespace posprinter::sistema
