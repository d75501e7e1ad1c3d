#include "app/ProgramServices.h"

#include "label/TPrintService.h"

namespace app {

rest::Services ProgramServices() {
    rest::Services services;
    // Payments keep the stand-in of rest::Services until their service exists.
    services.Imprimir = [](const std::string& linha1, const std::string& linha2,
                           rest::Preview preview) {
        return TPrintService::Imprimir(
            linha1, linha2,
            preview == rest::Preview::Yes ? label::Preview::Yes : label::Preview::No);
    };
    return services;
}

}  // namespace app
