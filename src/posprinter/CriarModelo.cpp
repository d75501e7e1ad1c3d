#include "posprinter/CriarModelo.h"

#include "posprinter/DadosModelo.h"
#include "posprinter/TPdvEscDiebold.h"
#include "posprinter/TPdvEscPosEpson.h"

namespace posprinter {

namespace {

using Fabrica = std::unique_ptr<TPdvPosPrinterClass> (*)(const TPdvPosEstado*);

template <typename Modelo>
std::unique_ptr<TPdvPosPrinterClass> Criar(const TPdvPosEstado* estado) {
    return std::make_unique<Modelo>(estado);
}

std::unique_ptr<TPdvPosPrinterClass> CriarTexto(const TPdvPosEstado* estado) {
    auto texto = std::make_unique<TPdvPosPrinterClass>(estado);
    texto->AplicarDados(ModeloTexto());
    return texto;
}

std::unique_ptr<TPdvPosPrinterClass> Nenhum(const TPdvPosEstado*) {
    return nullptr;
}

struct LinhaModelo {
    TPdvPosPrinterModelo Modelo;
    Fabrica Criar;
};

constexpr LinhaModelo kModelos[] = {
    {TPdvPosPrinterModelo::ppTexto, CriarTexto},
    {TPdvPosPrinterModelo::ppEscPosEpson, Criar<TPdvEscPosEpson>},
    {TPdvPosPrinterModelo::ppEscDiebold, Criar<TPdvEscDiebold>},
    {TPdvPosPrinterModelo::ppExterno, Nenhum},  // the application supplies its own
};

// The vendor models without a command set of their own here speak ESC/POS, which every one
// of them understands for text, fonts, cuts and barcodes.
constexpr Fabrica kDemaisModelos = Criar<TPdvEscPosEpson>;

}  // namespace

std::unique_ptr<TPdvPosPrinterClass> CriarModelo(TPdvPosPrinterModelo modelo,
                                                 const TPdvPosEstado* estado) {
    for (const LinhaModelo& linha : kModelos) {
        if (linha.Modelo == modelo) {
            return linha.Criar(estado);
        }
    }
    return kDemaisModelos(estado);
}

}  // namespace posprinter
