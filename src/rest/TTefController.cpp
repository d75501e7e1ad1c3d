#include "rest/TTefController.h"

#include "rest/TTefService.h"
#include "rest/WelcomePage.h"

using rest::Action;
using rest::HttpMethod;

rest::ControllerClass TTefController::Class() {
    return rest::MakeControllerClass<TTefController>(
        "TTefController", "/api",
        {
            Action("Index", HttpMethod::Get, "/", &TTefController::Index),
            Action("Pagar", HttpMethod::Post, "/tef", &TTefController::Pagar),
        });
}

void TTefController::Index() {
    RenderHtml(rest::kWelcomePage);
}

// The outcome, approved or not, is in the record's Status and Mensagem; the answer is 200.
void TTefController::Pagar() {
    Render(rest::ToJson(TTefService::Pagar(BodyAs<TOrdemTef>())));
}
