#pragma once

#include <string>

#include "http/EMVCException.h"
#include "http/MVCController.h"
#include "rest/Services.h"

// A document number for which the payment journal holds no payment.
class EPagamentoNaoEncontrado : public EMVCException {
  public:
    EPagamentoNaoEncontrado() : EMVCException("Pagamento não encontrado.", 404) {}
};

// Card payments.
class TTefController : public web::MVCController {
  public:
    explicit TTefController(const rest::Services& services) : services_(services) {}

    // Instances call the payment service of `services`, which must outlive them.
    static web::ControllerClass Class(const rest::Services& services);

    void Index();
    void Pagar();
    void Consultar(const std::string& numeroNf);

  private:
    const rest::Services& services_;
};
