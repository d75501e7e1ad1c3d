#pragma once

#include "http/MVCController.h"
#include "rest/Services.h"

// Card payments.
class TTefController : public web::MVCController {
  public:
    explicit TTefController(const rest::Services& services) : services_(services) {}

    // Instances call the payment service of `services`, which must outlive them.
    static web::ControllerClass Class(const rest::Services& services);

    void Index();
    void Pagar();

  private:
    const rest::Services& services_;
};
