#include "posprinter/CriarModelo.h"

#include "posprinter/TPdvEscDiebold.h"
#include "posprinter/TPdvEscPosEpson.h"

namespace posprinter {

std::unique_ptr<TPdvPosPrinterClass> CriarModelo(TPdvPosPrinterModelo modelo,
                                                 const TPdvPosEstado* estado) {
    switch (modelo) {
        case TPdvPosPrinterModelo::ppTexto: {
            auto texto = std::make_unique<TPdvPosPrinterClass>(estado);
            texto->RazaoColunaFonte = {1.0, 1.0};
            return texto;
        }
        case TPdvPosPrinterModelo::ppEscDiebold:
            return std::make_unique<TPdvEscDiebold>(estado);
        case TPdvPosPrinterModelo::ppExterno:
            return nullptr;
        default:
            return std::make_unique<TPdvEscPosEpson>(estado);
    }
}

}  // namespace posprinter
