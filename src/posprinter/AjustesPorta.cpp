/*
 * Derives values from a port's settings: the spooler document name, the size of one write piece,
 * and a parameter string that lists only the settings changed from their defaults.
 */
#include "posprinter/AjustesPorta.h"

#include "core/AsciiText.h"
#include "posprinter/TPdvTag.h"

namespace posprinter {

std::string AjustesPorta::Documento() const {
    return NomeDocumento.empty() ? "TPdvDevice" : NomeDocumento;
}

// For example, SendBytesCount 64 splits a write of 200 bytes into pieces of 64, while 0 or less
// sends all 200 at once.
size_t AjustesPorta::Pedaco(size_t total) const {
    return SendBytesCount > 0 ? static_cast<size_t>(SendBytesCount) : total;
}

// Each changed setting adds an item that begins with a space. Baud 19200 with even parity gives "
// BAUD=19200 PARITY=E" before the final core::TrimControls call.
std::string AjustesPorta::ParamsString() const {
    std::string s;
    if (Serial.Baud != 9600) {
        s += " BAUD=" + std::to_string(Serial.Baud);
    }
    if (Serial.Data != 8) {
        s += " DATA=" + std::to_string(Serial.Data);
    }
    // The array is indexed by the parity's underlying enum value, so its letters follow the order
    // of the enum.
    static const char kParidade[] = {'N', 'O', 'E', 'M', 'S'};
    if (Serial.Parity != TPdvSerialParity::pNone) {
        s += std::string(" PARITY=") + kParidade[static_cast<int>(Serial.Parity)];
    }
    if (Serial.Stop == TPdvSerialStop::s1eMeio) {
        s += " STOP=1,5";
    } else if (Serial.Stop == TPdvSerialStop::s2) {
        s += " STOP=2";
    }
    if (Serial.HandShake == TPdvHandShake::hsXON_XOFF) {
        s += " HANDSHAKE=XON/XOFF";
    } else if (Serial.HandShake == TPdvHandShake::hsRTS_CTS) {
        s += " HANDSHAKE=RTS/CTS";
    } else if (Serial.HandShake == TPdvHandShake::hsDTR_DSR) {
        s += " HANDSHAKE=DTR/DSR";
    }
    if (Serial.HardFlow) {
        s += " HARDFLOW";
    }
    if (Serial.SoftFlow) {
        s += " SOFTFLOW";
    }
    if (MaxBandwidth > 0) {
        s += " MAXBANDWIDTH=" + std::to_string(MaxBandwidth);
    }
    if (SendBytesCount > 0) {
        s += " SENDBYTESCOUNT=" + std::to_string(SendBytesCount);
    }
    if (SendBytesInterval > 0) {
        s += " SENDBYTESINTERVAL=" + std::to_string(SendBytesInterval);
    }
    return std::string(core::TrimControls(s));
}

}  // namespace posprinter
