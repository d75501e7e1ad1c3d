#pragma once

#include <stdexcept>
#include <string>

// Kinds of port; the order is part of the interface.
enum class TPdvDeviceType {
    dtNenhum,
    dtFile,
    dtSerial,
    dtParallel,
    dtTCP,
    dtRawPrinter,
    dtHook,
    dtUSB,
    dtBlueTooth,
};

enum class TPdvSerialParity { pNone, pOdd, pEven, pMark, pSpace };
enum class TPdvSerialStop { s1, s1eMeio, s2 };
enum class TPdvHandShake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };

// An error of the device port or one of its transports, carrying its message text.
class EPdvDeviceException : public std::runtime_error {
  public:
    explicit EPdvDeviceException(const std::string& mensagem) : std::runtime_error(mensagem) {}
};

namespace posprinter {

// "dtSerial" and so on.
const char* NomeTipo(TPdvDeviceType tipo);

// Bytes as a person can read them in a trace: printable ASCII as it is, the usual control
// characters by name ("[ESC]", "[LF]"), any other byte as its decimal value ("[200]").
std::string BytesLegiveis(std::string_view bytes);

// The readable type name of an error ("EPdvDeviceException", "std::runtime_error").
std::string NomeDaClasse(const std::exception& e);

}  // namespace posprinter
