#pragma once

#include <string>

// A generic result: Status is "OK" or "ERRO".
struct TRetorno {
    std::string Status;
    std::string Mensagem;
};
