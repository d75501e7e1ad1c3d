#pragma once

#include <stdexcept>
#include <string>

// An error of the receipt printer component or its printer model.
class EPosPrinterException : public std::runtime_error {
  public:
    explicit EPosPrinterException(const std::string& mensagem) : std::runtime_error(mensagem) {}
};
