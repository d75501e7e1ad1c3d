/*
 * Default answers for a Services left unfilled: payment and printing refuse with one shared
 * message, and payment lookups always find nothing.
 */
#include "rest/Services.h"

namespace rest {

namespace {

constexpr const char* kIndisponivel = "Serviço ainda não disponível nesta versão.";

}  // namespace

TRetornoTef PagamentoIndisponivel(const TOrdemTef&) {
    TRetornoTef retorno;
    retorno.Status = false;
    retorno.Mensagem = kIndisponivel;
    return retorno;
}

std::optional<TPagamentoTef> NenhumPagamento(const std::string&) {
    return std::nullopt;
}

TRetorno ImpressaoIndisponivel(const std::string&, const std::string&, Preview) {
    return TRetorno{"ERRO", kIndisponivel};
}

}  // namespace rest
