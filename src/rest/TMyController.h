/*
 * Declares the controller whose Class() binds each action method below to its HTTP method and path
 * under /api.
 */
#pragma once

#include <string>

#include "http/MVCController.h"

// Client records and the welcome page.
class TMyController : public web::MVCController {
  public:
    static web::ControllerClass Class();

    void Index();
    void GetClientes();
    void GetCliente(const std::string& id);
    void CreateCliente();
    void UpdateCliente();
    void DeleteCliente(const std::string& id);
};
