#pragma once

#include <string>

#include "core/Currency.h"

// A card payment order.
struct TOrdemTef {
    std::string Token;     // the caller's token for the order; never empty on a valid order
    std::string NumeroNf;  // number of the invoice being paid
    Currency Valor;        // amount in reais
};
