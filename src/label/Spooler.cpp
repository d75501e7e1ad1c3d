#include "label/Spooler.h"

#include <cups/cups.h>

#include <memory>

#include "platform/PrintScheduler.h"

namespace label {

namespace {

constexpr int kResolucaoSemInformacao = 300;

std::string UltimoErro() {
    const char* texto = cupsLastErrorString();
    return texto != nullptr && *texto != '\0' ? texto : ippErrorString(cupsLastError());
}

std::string NomeListado(const cups_dest_t& dest) {
    return dest.instance == nullptr ? std::string(dest.name)
                                    : std::string(dest.name) + "/" + dest.instance;
}

}  // namespace

struct Spooler::Estado {
    platform::PrintSchedulerConnection conexao;
    cups_dest_t* dests = nullptr;
    int n = 0;

    ~Estado() { cupsFreeDests(n, dests); }

    http_t* Http() const { return conexao.Http(); }

    // Every conversation with the scheduler gets the whole deadline; one it did not answer in
    // time is an error of its own, whatever libcups says about it.
    void Iniciar() { conexao.Begin(); }
    void VerificarResposta() const {
        if (conexao.Silent()) {
            throw ESpooler(conexao.SilenceMessage());
        }
    }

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

Spooler::Spooler() {
    try {
        estado_ = std::make_unique<Estado>();
    } catch (const platform::PrintSchedulerError& e) {
        throw ESpooler(e.what());
    }
    estado_->n = cupsGetDests2(estado_->Http(), &estado_->dests);
    estado_->VerificarResposta();
    // "No destinations" is an empty list, not an error; anything else is.
    if (estado_->n == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        throw ESpooler("o serviço de impressão (CUPS em " + estado_->conexao.Server() +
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
    http_t* http = estado_->Http();
    cups_dest_t& dest = estado_->Destino(impressora);
    estado_->Iniciar();
    cups_dinfo_t* info = cupsCopyDestInfo(http, &dest);
    if (info == nullptr) {
        estado_->VerificarResposta();
    }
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
    http_t* http = estado_->Http();
    cups_dest_t& dest = estado_->Destino(impressora);
    estado_->Iniciar();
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
        estado_->VerificarResposta();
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
        if (estado_->conexao.Silent()) {
            // No cancellation either: it would wait for the same scheduler.
            throw ESpooler(estado_->conexao.SilenceMessage());
        }
        cupsCancelJob2(http, dest.name, job, 0);
        throw ESpooler("a impressora \"" + impressora + "\" não recebeu o trabalho " +
                       std::to_string(job) + ": " + motivo);
    }
    return job;
}

}  // namespace label
