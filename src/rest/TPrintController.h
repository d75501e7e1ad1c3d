#pragma once

#include "http/MVCController.h"
#include "rest/Services.h"

// Label printing.
class TPrintController : public web::MVCController {
  public:
    explicit TPrintController(const rest::Services& services) : services_(services) {}

    // Instances call the label service of `services`, which must outlive them.
    static web::ControllerClass Class(const rest::Services& services);

    void Index();
    void Imprimir();

  private:
    const rest::Services& services_;
};
