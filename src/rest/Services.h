#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/TOrdemTef.h"
#include "core/TPagamentoTef.h"
#include "core/TRetorno.h"
#include "core/TRetornoTef.h"

namespace rest {

// Whether a label is only shown on screen instead of going to the printer.
enum class Preview { No, Yes };

// What a Services left unfilled answers (a web module without payments or labels, as in the
// controllers' tests): every request refused with "Serviço ainda não disponível nesta versão.".
TRetornoTef PagamentoIndisponivel(const TOrdemTef& ordem);
// ... and every payment asked for is unknown.
std::optional<TPagamentoTef> NenhumPagamento(const std::string& numeroNf);
TRetorno ImpressaoIndisponivel(const std::string& linha1, const std::string& linha2,
                               Preview preview);

// The payment and label services the controllers call. The program fills them in at start-up
// (src/app), so this library links neither of them; left as they are, they refuse.
// Both are called on request threads, several at a time.
struct Services {
    // Pays an order by card. Failures come back in the record (Status false, Mensagem).
    std::function<TRetornoTef(const TOrdemTef& ordem)> Pagar = PagamentoIndisponivel;
    // The latest payment for a document number, from the payment journal; nothing when there is
    // none. Answers at once, also while a payment runs; throws when the journal cannot be read.
    std::function<std::optional<TPagamentoTef>(const std::string& numeroNf)> Consultar =
        NenhumPagamento;
    // Prints a label of two lines. Failures come back in the record (Status "ERRO", Mensagem).
    std::function<TRetorno(const std::string& linha1, const std::string& linha2, Preview preview)>
        Imprimir = ImpressaoIndisponivel;
};

}  // namespace rest
