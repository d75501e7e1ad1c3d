#pragma once

#include <string>

#include "core/Currency.h"

// A card payment as the payment journal keeps it: what a calling program that lost the answer of
// its payment learns by asking for the document number.
struct TPagamentoTef {
    std::string NumeroNf;  // number of the invoice paid
    // Where the payment stands: "EM_ANDAMENTO", "APROVADO", "CONFIRMACAO_PENDENTE",
    // "NAO_PROCESSADO", "RECUSADO" or "INTERROMPIDO".
    std::string Estado;
    bool Status = false;  // as the payment answered, or would answer
    std::string Mensagem;
    std::string Rede;
    std::string NSU;
    std::string cAut;
    Currency Valor;      // the amount, in reais, as sent to the gateway
    std::string Inicio;  // when it began (RFC 3339, local time with its offset)
    std::string Fim;     // when it ended; empty while it has not
};
