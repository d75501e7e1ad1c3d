#include "label/Spooler.h"

#include <cups/cups.h>

#include <memory>

namespace label {

namespace {

constexpr int kResolucaoSemInformacao = 300;
constexpr int kEsperaConexaoMs = 30000;

std::string UltimoErro() {
    const char* texto = cupsLastErrorString();
    return texto != nullptr && *texto != '\0' ? texto : ippErrorString(cupsLastError());
}

struct FecharConexao {
    void operator()(http_t* http) const { httpClose(http); }
};
using Conexao = std::unique_ptr<http_t, FecharConexao>;

Conexao Conectar() {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kEsperaConexaoMs, nullptr);
    if (http == nullptr) {
        throw ESpooler("o serviço de impressão (CUPS em " + std::string(cupsServer()) +
                       ") não responde: " + UltimoErro());
    }
    return Conexao(http);
}

std::string NomeListado(const cups_dest_t& dest) {
    return dest.instance == nullptr ? std::string(dest.name)
                                    : std::string(dest.name) + "/" + dest.instance;
}

}  // namespace

struct Spooler::Estado {
    Conexao http;
    cups_dest_t* dests = nullptr;
    int n = 0;

    ~Estado() { cupsFreeDests(n, dests); }

    // The destination listed as `impressora` ("name" or "name/instance").
    cups_dest_t& Destino(const std::string& impressora) const {
        const size_t barra = impressora.find('/');
        const std::string fila = impressora.substr(0, barra);
        const std::string instancia =
            barra == std::string::npos ? "" : impressora.substr(barra + 1);
        cups_dest_t* dest =
            cupsGetDest(fila.c_str(), instancia.empty() ? nullptr : instancia.c_str(), n, dests);
        if (dest == nullptr) {
            throw ESpooler("a impressora \"" + impressora + "\" não está instalada");
        }
        return *dest;
    }
};

Spooler::Spooler() : estado_(std::make_unique<Estado>()) {
    estado_->http = Conectar();
    estado_->n = cupsGetDests2(estado_->http.get(), &estado_->dests);
    // "No destinations" is an empty list, not an error; anything else is.
    if (estado_->n == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        throw ESpooler("o serviço de impressão (CUPS em " + std::string(cupsServer()) +
                       ") não listou as impressoras: " + UltimoErro());
    }
    for (int i = 0; i < estado_->n; ++i) {
        lista_.Nomes.push_back(NomeListado(estado_->dests[i]));
        if (estado_->dests[i].is_default) {
            lista_.Padrao = lista_.Nomes.back();
        }
    }
}

Spooler::~Spooler() = default;

int Spooler::Resolucao(const std::string& impressora) {
    http_t* http = estado_->http.get();
    cups_dest_t& dest = estado_->Destino(impressora);
    cups_dinfo_t* info = cupsCopyDestInfo(http, &dest);
    int dpi = kResolucaoSemInformacao;
    if (info != nullptr) {
        if (ipp_attribute_t* padrao = cupsFindDestDefault(http, &dest, info, "printer-resolution");
            padrao != nullptr && ippGetValueTag(padrao) == IPP_TAG_RESOLUTION) {
            int vertical = 0;
            ipp_res_t unidade = IPP_RES_PER_INCH;
            const int horizontal = ippGetResolution(padrao, 0, &vertical, &unidade);
            const int porPolegada = unidade == IPP_RES_PER_CM ? horizontal * 254 / 100 : horizontal;
            if (porPolegada > 0) {
                dpi = porPolegada;
            }
        }
        cupsFreeDestInfo(info);
    }
    return dpi;
}

int Spooler::EnviarPdf(const std::string& impressora, const std::string& titulo,
                       std::string_view pdf, int larguraMm, int alturaMm) {
    http_t* http = estado_->http.get();
    cups_dest_t& dest = estado_->Destino(impressora);
    // The options saved for the printer (or its instance), and the label's own page size, which
    // the printer's filters would otherwise replace with their default paper.
    cups_option_t* opcoes = nullptr;
    int nOpcoes = 0;
    for (int i = 0; i < dest.num_options; ++i) {
        nOpcoes = cupsAddOption(dest.options[i].name, dest.options[i].value, nOpcoes, &opcoes);
    }
    const std::string papel =
        "Custom." + std::to_string(larguraMm) + "x" + std::to_string(alturaMm) + "mm";
    nOpcoes = cupsAddOption(CUPS_MEDIA, papel.c_str(), nOpcoes, &opcoes);
    const int job = cupsCreateJob(http, dest.name, titulo.c_str(), nOpcoes, opcoes);
    cupsFreeOptions(nOpcoes, opcoes);
    if (job <= 0) {
        throw ESpooler("a impressora \"" + impressora + "\" recusou o trabalho: " + UltimoErro());
    }

    // Every answer of the spooler is checked: a document it did not take is an error.
    const bool iniciado = cupsStartDocument(http, dest.name, job, titulo.c_str(), CUPS_FORMAT_PDF,
                                            1) == HTTP_STATUS_CONTINUE;
    bool aceito =
        iniciado && cupsWriteRequestData(http, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
    if (iniciado) {
        // Also after a failed write: the scheduler's answer says why.
        aceito = cupsFinishDocument(http, dest.name) <= IPP_STATUS_OK_EVENTS_COMPLETE && aceito;
    }
    if (!aceito) {
        const std::string motivo = UltimoErro();
        cupsCancelJob2(http, dest.name, job, 0);
        throw ESpooler("a impressora \"" + impressora + "\" não recebeu o trabalho " +
                       std::to_string(job) + ": " + motivo);
    }
    return job;
}

}  // namespace label
