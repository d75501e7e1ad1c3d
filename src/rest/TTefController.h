#pragma once

#include "rest/MVCController.h"

// Card payments.
class TTefController : public rest::MVCController {
  public:
    static rest::ControllerClass Class();

    void Index();
    void Pagar();
};
