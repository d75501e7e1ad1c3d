#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/Currency.h"
#include "core/StartupPaths.h"
#include "core/TOrdemTef.h"
#include "core/TPagamentoTef.h"
#include "core/TRetornoTef.h"
#include "tef/DiarioPagamentos.h"

class TdmTEF;

// The payment service: turns one payment order into one card sale through a fresh TEF data
// module (dmTEF) and reports the outcome in the record it returns. It owns the data module of
// the last payment, the lock that lets one payment run at a time and the payment journal. Its
// operations are called from request threads, several at a time; only Consultar throws. It must
// outlive every call (the program destroys it once its server's threads have ended).
class TTefService {
  public:
    // The service of the program whose files are at `caminhos`. Makes the first data module,
    // which the first payment replaces.
    explicit TTefService(core::ProgramPaths caminhos);
    ~TTefService();
    TTefService(const TTefService&) = delete;
    TTefService& operator=(const TTefService&) = delete;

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
    TRetornoTef Pagar(const TOrdemTef& AOrdem);

    // The latest payment for document `NumeroNf`, from the payment journal; nothing when it has
    // none. Answers at once, also while a payment runs. Throws std::runtime_error when the
    // journal cannot be read.
    std::optional<TPagamentoTef> Consultar(const std::string& NumeroNf);

    // The program is ending: the waits of the payment in progress end at their next poll (so it
    // is answered within a few seconds; what the gateway approved stays on disk for the recovery
    // at the next start), and later payments are refused. Safe from any thread; never undone.
    void Interromper();

  private:
    // Pagar but for the journal's last word: `registro` gets the payment's journal entry once it
    // began, `valor` the amount as the gateway gets it once it was checked.
    TRetornoTef Executar(const TOrdemTef& AOrdem, std::optional<std::uint64_t>& registro,
                         Currency& valor);
    // Frees the current dmTEF and makes a new one; returns it.
    TdmTEF& ReloadTEF();
    // Whatever the journal cannot take goes to the application log instead.
    template <class Passo>
    void NoDiario(Passo passo) noexcept;
    // What the initialisation of `dm` settled of the payments earlier runs left half done.
    void RegistraRecuperacao(TdmTEF& dm, bool inicializado, bool transacoes);

    const core::ProgramPaths FCaminhos;
    tef::DiarioPagamentos FDiario;
    // Held for the whole of a payment; a second one does not wait for it.
    std::mutex FPagamento;
    // Guards the dmTEF pointer between its replacement (by the payment holding FPagamento) and
    // Interromper, which comes from another thread.
    std::mutex FModulo;
    std::unique_ptr<TdmTEF> dmTEF;
    std::atomic<bool> FEncerrando{false};
};
