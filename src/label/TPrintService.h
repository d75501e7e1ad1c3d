#pragma once

#include <string>

#include "core/TRetorno.h"

namespace label {

// Whether a label is only shown on screen instead of going to the printer.
enum class Preview { No, Yes };

}  // namespace label

// Prints labels. Safe to call from several threads at once: labels are printed one after the
// other, each whole (printer selection, page and job) before the next begins. When the print
// scheduler does not answer a label within its deadline, the labels that were already waiting
// behind it are answered at once with the same message.
class TPrintService {
  public:
    TPrintService() = delete;

    // Prints a label with the two lines on the printer and page size of CONFIG.ini, without any
    // dialog, or shows it in the modal preview (only on the main thread). Never throws: the
    // result is "OK"/"Concluido!", or "ERRO" with the error's text.
    static TRetorno Imprimir(const std::string& Linha1, const std::string& Linha2,
                             label::Preview Preview);
};
