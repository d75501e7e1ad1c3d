#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Currency.h"
#include "core/TPagamentoTef.h"
#include "core/TRetornoTef.h"
#include "platform/FileIo.h"

namespace tef {

// Where a payment stands.
enum class EstadoPagamento {
    EmAndamento,          // running
    Aprovado,             // approved, and the gateway program acknowledged its confirmation
    ConfirmacaoPendente,  // approved, the confirmation not acknowledged: the next initialisation
    NaoProcessado,        // declined, failed or undone: nothing charged
    Recusado,             // refused before anything was asked of the gateway
    Interrompido,         // the program stopped during it: the next initialisation settles it
};

// The word of a state, as the journal and the REST answer write it ("EM_ANDAMENTO", ...).
const char* NomeEstado(EstadoPagamento estado);

// The answers a payment gives, which the journal gives too for what it settles itself.
inline constexpr const char* kMensagemAprovado = "TEF concluído com sucesso!";
inline constexpr const char* kMensagemNaoProcessado = "Pagamento não processado!";
inline constexpr const char* kMensagemEmAndamento = "Pagamento em andamento.";
inline constexpr const char* kMensagemInterrompido =
    "O programa parou durante o pagamento. A próxima inicialização do TEF o confirma ou desfaz; "
    "não cobre esta venda novamente antes disso.";

// A transaction that the recovery of an initialisation confirmed (the gateway program
// acknowledged it) or undid.
struct TransacaoRecuperada {
    bool Confirmada = false;
    std::string Rede;
    std::string NSU;
    std::string cAut;
};

// The payment journal: every state of every payment, one line per change appended to a file of
// the program's own (owner-only, each change on disk before it is reported), so that a calling
// program that lost a payment's answer can ask for it, also after a restart. The file is kept
// under `limite` bytes: past it, it is written anew with the newest payments (those not yet
// settled are always kept). A last line left half written by a crash is ignored and cut off.
// Safe from any thread; no call waits for anything but another call's write.
class DiarioPagamentos {
  public:
    using Id = std::uint64_t;

    static constexpr std::size_t kLimitePadrao = 1024 * 1024;
    // Texts longer than this are cut (document numbers are kept by their MD5 instead).
    static constexpr std::size_t kTextoMaximo = 1024;

    // The journal in `arquivo`; the file is opened and read at the first call.
    explicit DiarioPagamentos(std::string arquivo, std::size_t limite = kLimitePadrao);
    ~DiarioPagamentos();
    DiarioPagamentos(const DiarioPagamentos&) = delete;
    DiarioPagamentos& operator=(const DiarioPagamentos&) = delete;

    const std::string& Arquivo() const { return FArquivo; }

    // Each call below throws std::runtime_error, with the file and the reason, when the journal
    // cannot be read or written; the change is then not made.

    // A payment that begins, running, for document `numeroNf` and amount `valor`.
    Id Iniciar(const std::string& numeroNf, Currency valor);
    // A payment refused before anything was asked of the gateway.
    void Recusar(const std::string& numeroNf, Currency valor, const std::string& mensagem);
    // The running payment `id` was approved; its confirmation comes next.
    void Aprovar(Id id, const std::string& rede, const std::string& nsu, const std::string& cAut);
    // Payment `id` ended in `estado` with the answer `retorno`.
    void Concluir(Id id, EstadoPagamento estado, const TRetornoTef& retorno);
    // What the recovery of an initialisation settled: a confirmed or undone transaction settles
    // the payment that had its NSU (APROVADO or NAO_PROCESSADO), or, when none had it, a
    // confirmed one settles the oldest interrupted payment that never learnt its NSU. With
    // `nadaPendente` (the recovery left nothing for a later one) every interrupted payment left
    // unsettled was never approved: NAO_PROCESSADO.
    void Recuperar(const std::vector<TransacaoRecuperada>& transacoes, bool nadaPendente);

    // The latest payment for document `numeroNf`; a refusal never hides an earlier payment of
    // the same number that went further. Nothing when the journal has none.
    std::optional<TPagamentoTef> Consultar(const std::string& numeroNf);

  private:
    struct Registro {
        Id id = 0;
        EstadoPagamento estado = EstadoPagamento::EmAndamento;
        bool status = false;
        Currency valor;
        std::string inicio, fim, chave, mensagem, rede, nsu, cAut;
    };

    void Abrir();
    void Fechar();
    // A new payment's first state, not yet written.
    Registro Novo(const std::string& numeroNf, Currency valor, EstadoPagamento estado,
                  const std::string& mensagem);
    void Gravar(const Registro& registro);
    void Compactar();
    Registro& Existente(Id id);

    std::string FArquivo;
    std::size_t FLimite;
    std::mutex FGuarda;
    platform::FileDescriptor FDescritor;
    bool FLido = false;
    std::size_t FTamanho = 0;
    Id FProximo = 1;
    std::map<Id, Registro> FRegistros;
};

}  // namespace tef
