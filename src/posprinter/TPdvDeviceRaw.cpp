/*
 * Resolves a port string to a CUPS queue and hands each EnviaString buffer to the spooler as one
 * raw job. EscolherImpressora strips an optional "raw:" prefix, screens the name with PodeSerFila,
 * then matches it against the list from Impressoras. Conectar stores the result in FImpressora,
 * and EnviaString reuses it, or resolves it from Porta() when no Conectar ran. Spooler errors come
 * out as EPdvDeviceException.
 */
#include "posprinter/TPdvDeviceRaw.h"

#include <algorithm>

#include "core/AsciiText.h"
#include "platform/Spooler.h"
#include "posprinter/TPdvTag.h"

bool TPdvDeviceRaw::PodeSerFila(std::string_view nome) {
    if (nome.empty() || nome.size() > 127) {
        return false;
    }
    return std::none_of(nome.begin(), nome.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes above 127 pass, so UTF-8 names are accepted; a space and every other control byte
        // are not.
        return b <= ' ' || b == 127 || c == '/' || c == '\\' || c == '#';
    });
}

std::vector<std::string> TPdvDeviceRaw::Impressoras(std::string* padrao) {
    try {
        platform::PrinterList lista = platform::ListPrinters();
        if (padrao != nullptr) {
            *padrao = lista.defaultName;
        }
        return std::move(lista.names);
    } catch (const platform::SpoolerError& e) {
        throw EPdvDeviceException(e.what());
    }
}

std::string TPdvDeviceRaw::EscolherImpressora(const std::string& porta) {
    std::string nome = porta;
    // The prefix test ignores case, so "RAW:" and "Raw:" are stripped too, and "RAW:*" becomes
    // "*".
    if (core::LowerAscii(nome.substr(0, 4)) == "raw:") {
        nome.erase(0, 4);
    }
    // A name that cannot be a queue fails here, before the scheduler is asked anything.
    if (nome != "*" && !PodeSerFila(nome)) {
        throw EPdvDeviceException("Impressora não encontrada [" + nome + "]");
    }
    std::string padrao;
    const std::vector<std::string> impressoras = Impressoras(&padrao);
    // "*" takes the default printer, or the first listed one when no default is set.
    if (nome == "*") {
        if (!padrao.empty()) {
            return padrao;
        }
        if (impressoras.empty()) {
            throw EPdvDeviceException("Erro Nenhuma impressora Padrão foi detectada");
        }
        return impressoras.front();
    }
    if (std::string achada = platform::MatchPrinter(impressoras, nome); !achada.empty()) {
        return achada;
    }
    throw EPdvDeviceException("Impressora não encontrada [" + nome + "]");
}

void TPdvDeviceRaw::Conectar(const std::string& porta, int timeOutMilissegundos) {
    TPdvDeviceClass::Conectar(porta, timeOutMilissegundos);
    // Cleared first so that a failed choice leaves it empty, and the next EnviaString tries the
    // choice again.
    FImpressora.clear();
    FImpressora = EscolherImpressora(porta);
    GravarLog("TPdvDeviceRaw.Conectar - Impressora: " + FImpressora);
}

void TPdvDeviceRaw::EnviaString(std::string_view dados) {
    if (FImpressora.empty()) {
        FImpressora = EscolherImpressora(Porta());  // written to without an activation
    }
    const std::string& impressora = FImpressora;
    int job = 0;
    try {
        job = platform::SubmitRawJob(impressora, Ajustes().Documento(), dados);
    } catch (const platform::SpoolerError& e) {
        // Unreachable falls through to the generic message with the spooler's own text.
        switch (e.kind()) {
            case platform::SpoolerError::Kind::NotFound:
                throw EPdvDeviceException("Impressora não encontrada [" + impressora + "]");
            case platform::SpoolerError::Kind::Refused:
                throw EPdvDeviceException("Impressora [" + impressora +
                                          "] recusou o trabalho: " + e.what());
            case platform::SpoolerError::Kind::Unreachable:
                break;
        }
        throw EPdvDeviceException(e.what());
    }
    GravarLog("TPdvDeviceRaw.EnviaString - Trabalho " + std::to_string(job) + " em " + impressora);
}
