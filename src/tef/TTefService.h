#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/TOrdemTef.h"
#include "core/TPagamentoTef.h"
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

    // The payment journal's file, beside the executable.
    static constexpr const char* kArquivoDiario = "TEF_PAGAMENTOS.txt";

    // Pays `AOrdem`. Only one payment runs at a time: one that arrives meanwhile is refused at
    // once with kPagamentoEmAndamento (orders that fail validation are answered without waiting
    // for anything). Once the gateway's confirmation has filled the data module's result, the
    // payment is reported approved whatever fails afterwards (a log line, the receipt).
    // Every payment and its states go to the payment journal, each before it is answered; a
    // payment the journal cannot take is refused before the gateway hears of it.
    static TRetornoTef Pagar(const TOrdemTef& AOrdem);

    // The latest payment for document `NumeroNf`, from the payment journal; nothing when it has
    // none. Answers at once, also while a payment runs. Throws std::runtime_error when the
    // journal cannot be read.
    static std::optional<TPagamentoTef> Consultar(const std::string& NumeroNf);

    // The program is ending: the waits of the payment in progress end at their next poll (so it
    // is answered within a few seconds; what the gateway approved stays on disk for the recovery
    // at the next start), and later payments are refused. Safe from any thread; never undone.
    static void Interromper();

  private:
    // Pagar but for the journal's last word: `registro` gets the payment's journal entry once it
    // began, `valor` the amount as the gateway gets it once it was checked.
    static TRetornoTef Executar(const TOrdemTef& AOrdem, std::optional<std::uint64_t>& registro,
                                Currency& valor);
    // Frees the current dmTEF and makes a new one; returns it.
    static TdmTEF& ReloadTEF();
};
