#pragma once

#include <stdexcept>

// A client record number that the table does not hold ("Cliente nao encontrado.").
class EClienteNaoEncontrado : public std::runtime_error {
  public:
    EClienteNaoEncontrado() : std::runtime_error("Cliente nao encontrado.") {}
};
