#pragma once

#include <memory>

#include "posprinter/TPdvPosPrinterClass.h"

namespace posprinter {

// A new model object for `modelo`: the plain-text model (both column ratios 1.0) for ppTexto,
// the Diebold model for ppEscDiebold and the ESC/POS model for the other vendor models.
// ppExterno has no object of its own here (the application supplies it): nullptr.
std::unique_ptr<TPdvPosPrinterClass> CriarModelo(TPdvPosPrinterModelo modelo,
                                                 const TPdvPosEstado* estado);

}  // namespace posprinter
