#pragma once

#include <string>

#include "rest/MVCController.h"

// Client records and the welcome page.
class TMyController : public rest::MVCController {
  public:
    static rest::ControllerClass Class();

    void Index();
    void GetClientes();
    void GetCliente(const std::string& id);
    void CreateCliente();
    void UpdateCliente();
    void DeleteCliente(const std::string& id);
};
