#include "rest/TTefController.h"

#include "rest/JsonCoding.h"
#include "rest/WelcomePage.h"

using web::Action;
using web::HttpMethod;

web::ControllerClass TTefController::Class(const rest::Services& services) {
    return web::MakeControllerClass<TTefController>(
        "TTefController", "/api",
        {
            Action("Index", HttpMethod::Get, "/", &TTefController::Index),
            Action("Pagar", HttpMethod::Post, "/tef", &TTefController::Pagar),
            Action("Consultar", HttpMethod::Get, "/tef/($id)", &TTefController::Consultar),
        },
        [&services] { return std::make_unique<TTefController>(services); });
}

void TTefController::Index() {
    RenderHtml(rest::kWelcomePage);
}

// The outcome, approved or not, is in the record's Status and Mensagem; the answer is 200.
void TTefController::Pagar() {
    Render(rest::ToJson(services_.Pagar(rest::FromJson<TOrdemTef>(JsonBody()))));
}

// The latest payment for the document number, as the journal holds it; 404 when it holds none.
void TTefController::Consultar(const std::string& numeroNf) {
    const std::optional<TPagamentoTef> pagamento = services_.Consultar(numeroNf);
    if (!pagamento) {
        throw EPagamentoNaoEncontrado();
    }
    Render(rest::ToJson(*pagamento));
}
