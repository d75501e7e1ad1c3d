/*
 * Hands every transport operation to the vendor-library callbacks that the device settings point
 * to. When the settings hold no callback set, an empty one stands in, and each missing callback
 * makes its operation do nothing. LeString calls the read callback repeatedly until it has enough
 * bytes, the data ends with the terminator, or the deadline passes.
 */
#include "posprinter/TPdvDeviceHook.h"

#include <chrono>

namespace {

// Default-built callback set, returned when the settings point to none.
const posprinter::GanchosPorta kSemGanchos;

}  // namespace

const posprinter::GanchosPorta& TPdvDeviceHook::Ganchos() const {
    return Ajustes().Ganchos != nullptr ? *Ajustes().Ganchos : kSemGanchos;
}

void TPdvDeviceHook::Conectar(const std::string& porta, int timeOutMilissegundos) {
    TPdvDeviceClass::Conectar(porta, timeOutMilissegundos);
    if (Ganchos().HookAtivar) {
        Ganchos().HookAtivar(porta, Ajustes().ParamsString());
    }
}

void TPdvDeviceHook::Desconectar(bool ignorarErros) {
    TPdvDeviceClass::Desconectar(ignorarErros);
    if (Ganchos().HookDesativar) {
        Ganchos().HookDesativar(Porta());
    }
}

void TPdvDeviceHook::EnviaString(std::string_view dados) {
    if (Ganchos().HookEnviaString) {
        Ganchos().HookEnviaString(std::string(dados));
    }
}

std::string TPdvDeviceHook::LeString(int timeOutMilissegundos, int numBytes,
                                     const std::string& terminador) {
    std::string lido;
    if (!Ganchos().HookLeString) {
        return lido;
    }
    // A count below 1 is treated as 1. For example, numBytes 0 asks the callback for 1 byte, and
    // the loop ends once anything arrives.
    const int pedidos = std::max(numBytes, 1);
    const auto prazo =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMilissegundos);
    do {
        // Each call asks only for the bytes still missing and passes the full timeout again.
        lido +=
            Ganchos().HookLeString(pedidos - static_cast<int>(lido.size()), timeOutMilissegundos);
        // The terminator is matched only at the end of what has been read so far, and it is
        // stripped from the result. For example, "OK\r\n" with terminator "\r\n" returns "OK".
        if (!terminador.empty() && lido.size() >= terminador.size() &&
            lido.compare(lido.size() - terminador.size(), terminador.size(), terminador) == 0) {
            lido.resize(lido.size() - terminador.size());
            break;
        }
    } while (static_cast<int>(lido.size()) < pedidos && std::chrono::steady_clock::now() < prazo);
    return lido;
}
