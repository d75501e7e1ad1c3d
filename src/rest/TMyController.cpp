/*
 * Serves the welcome page and the client records under /api, passing each request to
 * TClientesService and answering in JSON or with plain status messages. Only GetClientes catches
 * errors itself; in the other actions, exceptions from decoding or from the service go on to the
 * framework.
 */
#include "rest/TMyController.h"

#include "core/RequestLog.h"
#include "rest/JsonCoding.h"
#include "rest/WelcomePage.h"
#include "store/TClientesService.h"

using web::Action;
using web::HttpMethod;

web::ControllerClass TMyController::Class() {
    return web::MakeControllerClass<TMyController>(
        "TMyController", "/api",
        {
            Action("Index", HttpMethod::Get, "/", &TMyController::Index),
            Action("GetClientes", HttpMethod::Get, "/clientes", &TMyController::GetClientes),
            Action("GetCliente", HttpMethod::Get, "/clientes/($id)", &TMyController::GetCliente),
            Action("CreateCliente", HttpMethod::Post, "/clientes", &TMyController::CreateCliente),
            Action("UpdateCliente", HttpMethod::Put, "/clientes", &TMyController::UpdateCliente),
            Action("DeleteCliente", HttpMethod::Delete, "/clientes/($id)",
                   &TMyController::DeleteCliente),
        });
}

void TMyController::Index() {
    RenderHtml(rest::kWelcomePage);
}

void TMyController::GetClientes() {
    // Callers read this answer as text: a failure is reported in the body, with status 200.
    try {
        Render(rest::ToJson(TClientesService::GetClientes()));
    } catch (const std::exception& error) {
        core::RequestLog::Error(std::string("TMyController.GetClientes: ") + error.what());
        Render(std::string("ERRO: ") + error.what());
    }
}

void TMyController::GetCliente(const std::string& id) {
    Render(rest::ToJson(*TClientesService::GetCliente(id)));
}

void TMyController::CreateCliente() {
    // FromJson throws on a bad body before the service is reached, so a malformed request never
    // gets to Post.
    const TCliente cliente = rest::FromJson<TCliente>(JsonBody());
    // Success and failure both answer 200; only the message tells them apart.
    RenderStatusMessage(200, TClientesService::Post(cliente) ? "Cliente cadastrado com sucesso!"
                                                             : "Erro ao cadastrar cliente.");
}

void TMyController::UpdateCliente() {
    const TCliente cliente = rest::FromJson<TCliente>(JsonBody());
    RenderStatusMessage(200, TClientesService::Update(cliente) ? "Cliente atualizado com sucesso!"
                                                               : "Erro ao atualizar registro.");
}

void TMyController::DeleteCliente(const std::string& id) {
    // An empty id gets a plain message instead of a call to Delete.
    if (id.empty()) {
        Render("Nenhum registro especificado.");
        return;
    }
    // The id is echoed in quotes: id 7 gives Cliente "7" removido com sucesso!
    RenderStatusMessage(200, TClientesService::Delete(id)
                                 ? "Cliente \"" + id + "\" removido com sucesso!"
                                 : std::string("Erro ao excluir registro."));
}
