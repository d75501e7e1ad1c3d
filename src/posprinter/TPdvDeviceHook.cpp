#include "posprinter/TPdvDeviceHook.h"

#include <chrono>

#include "posprinter/TPdvDevice.h"

void TPdvDeviceHook::Conectar(const std::string& porta, int timeOutMilissegundos) {
    TPdvDeviceClass::Conectar(porta, timeOutMilissegundos);
    if (Dono().HookAtivar) {
        Dono().HookAtivar(porta, Dono().ParamsString());
    }
}

void TPdvDeviceHook::Desconectar(bool ignorarErros) {
    TPdvDeviceClass::Desconectar(ignorarErros);
    if (Dono().HookDesativar) {
        Dono().HookDesativar(Porta());
    }
}

void TPdvDeviceHook::EnviaString(std::string_view dados) {
    if (Dono().HookEnviaString) {
        Dono().HookEnviaString(std::string(dados));
    }
}

std::string TPdvDeviceHook::LeString(int timeOutMilissegundos, int numBytes,
                                     const std::string& terminador) {
    std::string lido;
    if (!Dono().HookLeString) {
        return lido;
    }
    const int pedidos = std::max(numBytes, 1);
    const auto prazo =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMilissegundos);
    do {
        lido += Dono().HookLeString(pedidos - static_cast<int>(lido.size()), timeOutMilissegundos);
        if (!terminador.empty() && lido.size() >= terminador.size() &&
            lido.compare(lido.size() - terminador.size(), terminador.size(), terminador) == 0) {
            lido.resize(lido.size() - terminador.size());
            break;
        }
    } while (static_cast<int>(lido.size()) < pedidos && std::chrono::steady_clock::now() < prazo);
    return lido;
}
