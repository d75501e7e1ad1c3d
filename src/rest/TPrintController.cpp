#include "rest/TPrintController.h"

#include "rest/TPrintService.h"
#include "rest/WelcomePage.h"

using rest::Action;
using rest::HttpMethod;

rest::ControllerClass TPrintController::Class() {
    return rest::MakeControllerClass<TPrintController>(
        "TPrintController", "/api",
        {
            Action("Index", HttpMethod::Get, "/", &TPrintController::Index),
            Action("Imprimir", HttpMethod::Post, "/print", &TPrintController::Imprimir),
        });
}

void TPrintController::Index() {
    RenderHtml(rest::kWelcomePage);
}

// A printing failure shows only in the record's Status "ERRO" and Mensagem.
void TPrintController::Imprimir() {
    const TEtiqueta etiqueta = BodyAs<TEtiqueta>();
    Render(rest::ToJson(
        TPrintService::Imprimir(etiqueta.Nome, etiqueta.Descricao, TPrintService::Preview::No)));
}
