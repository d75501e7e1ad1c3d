#include "posprinter/TPdvDeviceRaw.h"

#include <cups/cups.h>

#include <algorithm>

#include "posprinter/TPdvDevice.h"
#include "posprinter/TPdvTag.h"

std::vector<std::string> TPdvDeviceRaw::Impressoras(std::string* padrao) {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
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
    if (posprinter::LowerAscii(nome.substr(0, 4)) == "raw:") {
        nome.erase(0, 4);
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
    const std::string procurado = posprinter::LowerAscii(nome);
    for (const auto& impressora : impressoras) {
        if (posprinter::LowerAscii(impressora) == procurado) {
            return impressora;
        }
    }
    // A printer of another server, listed as "name@server", found by its own name.
    for (const auto& impressora : impressoras) {
        const size_t arroba = impressora.find('@');
        if (arroba != std::string::npos &&
            posprinter::LowerAscii(impressora.substr(0, arroba)) == procurado) {
            return impressora;
        }
    }
    throw EPdvDeviceException("Impressora não encontrada [" + nome + "]");
}

void TPdvDeviceRaw::Conectar(const std::string& porta, int timeOutMilissegundos) {
    TPdvDeviceClass::Conectar(porta, timeOutMilissegundos);
    Dono().GravarLog("TPdvDeviceRaw.Conectar - Impressora: " + EscolherImpressora(porta));
}

void TPdvDeviceRaw::EnviaString(std::string_view dados) {
    const std::string impressora = EscolherImpressora(Porta());
    const std::string documento = Dono().NomeDocumento();
    cups_option_t* opcoes = nullptr;
    int nOpcoes = cupsAddOption("raw", "true", 0, &opcoes);
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, impressora.c_str(), documento.c_str(), nOpcoes, opcoes);
    cupsFreeOptions(nOpcoes, opcoes);
    if (job <= 0) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            throw EPdvDeviceException("Impressora não encontrada [" + impressora + "]");
        }
        throw EPdvDeviceException("Impressora [" + impressora +
                                  "] recusou o trabalho: " + cupsLastErrorString());
    }
    // Every answer of the spooler is checked: a job it refuses is an error, not silence.
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, impressora.c_str(), job, documento.c_str(),
                                CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE;
    ok = ok && cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.data(), dados.size()) ==
                   HTTP_STATUS_CONTINUE;
    const ipp_status_t fim = cupsFinishDocument(CUPS_HTTP_DEFAULT, impressora.c_str());
    ok = ok && fim <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!ok) {
        const std::string motivo = cupsLastErrorString();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, impressora.c_str(), job, 0);
        throw EPdvDeviceException("Impressora [" + impressora + "] recusou o trabalho: " + motivo);
    }
    Dono().GravarLog("TPdvDeviceRaw.EnviaString - Trabalho " + std::to_string(job) + " em " +
                     impressora);
}
