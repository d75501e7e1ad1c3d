#pragma once

#include <cstdint>

#include "core/TOrdemTef.h"
#include "core/TRetornoTef.h"

class TdmTEF;

// The payment service: turns one payment order into one card sale through a fresh TEF data
// module (dmTEF) and reports the outcome in the record it returns. It never throws.
class TTefService {
  public:
    TTefService() = delete;

    // The message of a payment refused because another one is running.
    static constexpr const char* kPagamentoEmAndamento =
        "Já existe um pagamento em andamento. Aguarde o término dele e tente novamente.";
    // The largest amount a payment may have: twelve digits of cents, what the gateway's amount
    // field holds.
    static constexpr std::int64_t kValorMaximoCentavos = 999999999999;
    // The message of an approval whose confirmation the gateway program never acknowledged.
    static constexpr const char* kConfirmacaoPendente =
        "Cartão aprovado, mas o Gerenciador Padrão não confirmou o recebimento da confirmação. A "
        "confirmação fica pendente e será enviada na próxima inicialização do TEF. Não cobre "
        "esta venda novamente.";
    // The message of a payment refused because the program is ending.
    static constexpr const char* kProgramaEncerrando =
        "O programa está sendo encerrado. O pagamento não foi feito.";

    // Pays `AOrdem`. Only one payment runs at a time: one that arrives meanwhile is refused at
    // once with kPagamentoEmAndamento (orders that fail validation are answered without waiting
    // for anything). Once the gateway's confirmation has filled the data module's result, the
    // payment is reported approved whatever fails afterwards (a log line, the receipt).
    static TRetornoTef Pagar(const TOrdemTef& AOrdem);

    // The program is ending: the waits of the payment in progress end at their next poll (so it
    // is answered within a few seconds; what the gateway approved stays on disk for the recovery
    // at the next start), and later payments are refused. Safe from any thread; never undone.
    static void Interromper();

  private:
    // Frees the current dmTEF and makes a new one; returns it.
    static TdmTEF& ReloadTEF();
};
