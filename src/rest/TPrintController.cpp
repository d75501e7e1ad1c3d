/*
 * Exposes label printing under /api: it decodes the label body, passes its two fields to the
 * shared label service and returns that service's record as JSON.
 */
#include "rest/TPrintController.h"

#include "rest/JsonCoding.h"
#include "rest/WelcomePage.h"

using web::Action;
using web::HttpMethod;

web::ControllerClass TPrintController::Class(const rest::Services& services) {
    return web::MakeControllerClass<TPrintController>(
        "TPrintController", "/api",
        {
            Action("Index", HttpMethod::Get, "/", &TPrintController::Index),
            Action("Imprimir", HttpMethod::Post, "/print", &TPrintController::Imprimir),
        },
        [&services] { return std::make_unique<TPrintController>(services); });
}

void TPrintController::Index() {
    RenderHtml(rest::kWelcomePage);
}

// A printing failure shows only in the record's Status "ERRO" and Mensagem.
void TPrintController::Imprimir() {
    const TEtiqueta etiqueta = rest::FromJson<TEtiqueta>(JsonBody());
    Render(rest::ToJson(services_.Imprimir(etiqueta.Nome, etiqueta.Descricao, rest::Preview::No)));
}
