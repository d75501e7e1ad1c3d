#pragma once

#include <string>

#include "rest/core/TRetorno.h"

// Label printing.
// Placeholder until the label service exists: every label is refused.
class TPrintService {
  public:
    enum class Preview { No, Yes };
    static TRetorno Imprimir(const std::string& linha1, const std::string& linha2, Preview preview);
};
