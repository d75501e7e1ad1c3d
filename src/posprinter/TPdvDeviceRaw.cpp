#include "posprinter/TPdvDeviceRaw.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>

#include "core/AsciiText.h"
#include "platform/PrintScheduler.h"
#include "posprinter/TPdvTag.h"

namespace {

// The scheduler's own words, as a sentence of this component.
std::string Frase(std::string texto) {
    if (!texto.empty() && texto.front() >= 'a' && texto.front() <= 'z') {
        texto.front() = static_cast<char>(texto.front() - 'a' + 'A');
    }
    return texto;
}

std::unique_ptr<platform::PrintSchedulerConnection> AbrirConexao() {
    try {
        return std::make_unique<platform::PrintSchedulerConnection>();
    } catch (const platform::PrintSchedulerError& e) {
        throw EPdvDeviceException(Frase(e.what()));
    }
}

}  // namespace

bool TPdvDeviceRaw::PodeSerFila(std::string_view nome) {
    if (nome.empty() || nome.size() > 127) {
        return false;
    }
    return std::none_of(nome.begin(), nome.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= ' ' || b == 127 || c == '/' || c == '\\' || c == '#';
    });
}

std::vector<std::string> TPdvDeviceRaw::Impressoras(std::string* padrao) {
    const auto conexao = AbrirConexao();
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(conexao->Http(), &dests);
    if (conexao->Silent()) {
        cupsFreeDests(n, dests);
        throw EPdvDeviceException(Frase(conexao->SilenceMessage()));
    }
    std::vector<std::string> nomes;
    if (padrao != nullptr) {
        padrao->clear();
    }
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance != nullptr) {
            continue;
        }
        nomes.emplace_back(dests[i].name);
        if (padrao != nullptr && dests[i].is_default) {
            *padrao = dests[i].name;
        }
    }
    cupsFreeDests(n, dests);
    return nomes;
}

std::string TPdvDeviceRaw::EscolherImpressora(const std::string& porta) {
    std::string nome = porta;
    if (core::LowerAscii(nome.substr(0, 4)) == "raw:") {
        nome.erase(0, 4);
    }
    if (nome != "*" && !PodeSerFila(nome)) {
        throw EPdvDeviceException("Impressora não encontrada [" + nome + "]");
    }
    std::string padrao;
    const std::vector<std::string> impressoras = Impressoras(&padrao);
    if (nome == "*") {
        if (!padrao.empty()) {
            return padrao;
        }
        if (impressoras.empty()) {
            throw EPdvDeviceException("Erro Nenhuma impressora Padrão foi detectada");
        }
        return impressoras.front();
    }
    const std::string procurado = core::LowerAscii(nome);
    for (const auto& impressora : impressoras) {
        if (core::LowerAscii(impressora) == procurado) {
            return impressora;
        }
    }
    // A printer of another server, listed as "name@server", found by its own name.
    for (const auto& impressora : impressoras) {
        const size_t arroba = impressora.find('@');
        if (arroba != std::string::npos &&
            core::LowerAscii(impressora.substr(0, arroba)) == procurado) {
            return impressora;
        }
    }
    throw EPdvDeviceException("Impressora não encontrada [" + nome + "]");
}

void TPdvDeviceRaw::Conectar(const std::string& porta, int timeOutMilissegundos) {
    TPdvDeviceClass::Conectar(porta, timeOutMilissegundos);
    FImpressora.clear();
    FImpressora = EscolherImpressora(porta);
    GravarLog("TPdvDeviceRaw.Conectar - Impressora: " + FImpressora);
}

void TPdvDeviceRaw::EnviaString(std::string_view dados) {
    if (FImpressora.empty()) {
        FImpressora = EscolherImpressora(Porta());  // written to without an activation
    }
    const std::string& impressora = FImpressora;
    const std::string documento = Ajustes().Documento();
    const auto conexao = AbrirConexao();
    http_t* http = conexao->Http();
    const auto semResposta = [&] {
        if (conexao->Silent()) {
            throw EPdvDeviceException(Frase(conexao->SilenceMessage()));
        }
    };
    cups_option_t* opcoes = nullptr;
    int nOpcoes = cupsAddOption("raw", "true", 0, &opcoes);
    const int job = cupsCreateJob(http, impressora.c_str(), documento.c_str(), nOpcoes, opcoes);
    cupsFreeOptions(nOpcoes, opcoes);
    if (job <= 0) {
        semResposta();
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            throw EPdvDeviceException("Impressora não encontrada [" + impressora + "]");
        }
        throw EPdvDeviceException("Impressora [" + impressora +
                                  "] recusou o trabalho: " + cupsLastErrorString());
    }
    // Every answer of the spooler is checked: a job it refuses is an error, not silence.
    bool ok = cupsStartDocument(http, impressora.c_str(), job, documento.c_str(), CUPS_FORMAT_RAW,
                                1) == HTTP_STATUS_CONTINUE;
    ok = ok && cupsWriteRequestData(http, dados.data(), dados.size()) == HTTP_STATUS_CONTINUE;
    const ipp_status_t fim = cupsFinishDocument(http, impressora.c_str());
    ok = ok && fim <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!ok) {
        const std::string motivo = cupsLastErrorString();
        // No cancellation when the scheduler is silent: it would wait for it again.
        semResposta();
        cupsCancelJob2(http, impressora.c_str(), job, 0);
        throw EPdvDeviceException("Impressora [" + impressora + "] recusou o trabalho: " + motivo);
    }
    GravarLog("TPdvDeviceRaw.EnviaString - Trabalho " + std::to_string(job) + " em " + impressora);
}
