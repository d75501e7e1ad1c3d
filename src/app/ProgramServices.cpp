#include "app/ProgramServices.h"

#include "label/TPrintService.h"
#include "tef/TTefService.h"

namespace app {

rest::Services ProgramServices() {
    rest::Services services;
    services.Pagar = [](const TOrdemTef& ordem) { return TTefService::Pagar(ordem); };
    services.Consultar = [](const std::string& numeroNf) {
        return TTefService::Consultar(numeroNf);
    };
    services.Imprimir = [](const std::string& linha1, const std::string& linha2,
                           rest::Preview preview) {
        return TPrintService::Imprimir(
            linha1, linha2,
            preview == rest::Preview::Yes ? label::Preview::Yes : label::Preview::No);
    };
    return services;
}

}  // namespace app
