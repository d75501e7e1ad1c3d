#pragma once

#include "rest/core/TOrdemTef.h"
#include "rest/core/TRetornoTef.h"

// Card payments through the TEF gateway.
// Placeholder until the payment service exists: every payment is refused.
class TTefService {
  public:
    static TRetornoTef Pagar(const TOrdemTef& ordem);
};
