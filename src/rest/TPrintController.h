#pragma once

#include "rest/MVCController.h"

// Label printing.
class TPrintController : public rest::MVCController {
  public:
    static rest::ControllerClass Class();

    void Index();
    void Imprimir();
};
