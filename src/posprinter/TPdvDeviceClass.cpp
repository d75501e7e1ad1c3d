/*
 * Gives the base transport its default behaviour: Conectar records the port, and Conectar and
 * Desconectar log their calls through the log callback handed in at construction. Single-byte
 * writes, single-byte reads and draining are all built on EnviaString and LeString, so a transport
 * that overrides those two gets the rest.
 */
#include "posprinter/TPdvDeviceClass.h"

TPdvDeviceClass::TPdvDeviceClass(const posprinter::AjustesPorta* ajustes,
                                 posprinter::RegistroLog log)
    : FAjustes(ajustes), FLog(std::move(log)) {
    if (ajustes == nullptr) {
        throw EPdvDeviceException("Dono de TPdvDeviceClass deve ser TPdvDevice");
    }
}

// With no log callback set, tracing does nothing.
void TPdvDeviceClass::GravarLog(const std::string& linha) const {
    if (FLog) {
        FLog(linha);
    }
}

void TPdvDeviceClass::Conectar(const std::string& porta, int timeOutMilissegundos) {
    FPorta = porta;
    GravarLog(std::string(NomeClasse()) + ".Conectar(" + porta + ", " +
              std::to_string(timeOutMilissegundos) + ")");
}

void TPdvDeviceClass::Desconectar(bool ignorarErros) {
    GravarLog(std::string(NomeClasse()) + ".Desconectar(" + (ignorarErros ? "True" : "False") +
              ")");
}

void TPdvDeviceClass::EnviaByte(unsigned char byte) {
    // Goes through the virtual EnviaString, so the byte reaches the derived transport's write
    // path.
    const char c = static_cast<char>(byte);
    EnviaString(std::string_view(&c, 1));
}

std::string TPdvDeviceClass::LeString(int, int, const std::string&) {
    return {};
}

unsigned char TPdvDeviceClass::LeByte(int timeOutMilissegundos) {
    const std::string lido = LeString(timeOutMilissegundos, 1, "");
    return lido.empty() ? 0 : static_cast<unsigned char>(lido[0]);
}

void TPdvDeviceClass::Limpar() {
    // Reads with a 100 ms timeout until a read returns nothing. With the base LeString, which
    // always returns empty, that is a single call.
    while (!LeString(100, 0, "").empty()) {
    }
}
