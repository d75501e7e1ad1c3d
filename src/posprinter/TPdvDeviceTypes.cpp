/*
 * Helpers for logs and error messages: the enumerator name of a port type, a readable rendering of
 * raw printer bytes, and the demangled dynamic type name of an exception. None of them keeps
 * state.
 */
#include "posprinter/TPdvDeviceTypes.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace posprinter {

const char* NomeTipo(TPdvDeviceType tipo) {
    switch (tipo) {
        case TPdvDeviceType::dtNenhum:
            return "dtNenhum";
        case TPdvDeviceType::dtFile:
            return "dtFile";
        case TPdvDeviceType::dtSerial:
            return "dtSerial";
        case TPdvDeviceType::dtParallel:
            return "dtParallel";
        case TPdvDeviceType::dtTCP:
            return "dtTCP";
        case TPdvDeviceType::dtRawPrinter:
            return "dtRawPrinter";
        case TPdvDeviceType::dtHook:
            return "dtHook";
        case TPdvDeviceType::dtUSB:
            return "dtUSB";
        case TPdvDeviceType::dtBlueTooth:
            return "dtBlueTooth";
    }
    // A value outside the listed enumerators gives an empty string.
    return "";
}

std::string BytesLegiveis(std::string_view bytes) {
    std::string out;
    // Reserves one output byte per input byte; named and numbered bytes grow the result further.
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        const char* nome = nullptr;
        switch (b) {
            case 0:
                nome = "[NUL]";
                break;
            case 1:
                nome = "[SOH]";
                break;
            case 2:
                nome = "[STX]";
                break;
            case 3:
                nome = "[ETX]";
                break;
            case 5:
                nome = "[ENQ]";
                break;
            case 6:
                nome = "[ACK]";
                break;
            case 8:
                nome = "[BS]";
                break;
            case 9:
                nome = "[TAB]";
                break;
            case 10:
                nome = "[LF]";
                break;
            case 12:
                nome = "[FF]";
                break;
            case 13:
                nome = "[CR]";
                break;
            case 17:
                nome = "[WAK]";
                break;
            case 21:
                nome = "[NAK]";
                break;
            case 27:
                nome = "[ESC]";
                break;
            case 28:
                nome = "[FS]";
                break;
            case 29:
                nome = "[GS]";
                break;
            default:
                break;
        }
        // "\x1B@\x80" renders as "[ESC]@[128]"; 127, the unnamed control bytes and every byte
        // above 127 take the numeric form.
        if (nome != nullptr) {
            out += nome;
        } else if (b >= 32 && b <= 126) {
            out += static_cast<char>(b);
        } else {
            out += "[" + std::to_string(b) + "]";
        }
    }
    return out;
}

std::string NomeDaClasse(const std::exception& e) {
    // typeid on a reference to a polymorphic type yields the dynamic type, so a derived exception
    // reports its own name.
    const char* mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> nome(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // When demangling fails the mangled name is returned as it is.
    return status == 0 && nome ? std::string(nome.get()) : std::string(mangled);
}

}  // namespace posprinter
