#pragma once

#include <string>

// The outcome of a card payment.
struct TRetornoTef {
    bool Status = false;  // true when the payment went through
    std::string Mensagem;
    std::string Rede;  // card network reported by the gateway
    std::string NSU;   // the gateway's transaction serial number
    std::string cAut;  // authorisation code
};
