#include "rest/TTefService.h"

// Placeholder until the payment service exists: every payment is refused.
TRetornoTef TTefService::Pagar(const TOrdemTef&) {
    TRetornoTef retorno;
    retorno.Status = false;
    retorno.Mensagem = "Serviço ainda não disponível nesta versão.";
    return retorno;
}
