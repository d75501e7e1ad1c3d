#include "tef/TTefService.h"

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/LogText.h"
#include "core/TFuncoes.h"
#include "platform/DateTimeFormat.h"
#include "platform/NumberFormat.h"
#include "tef/DiarioPagamentos.h"
#include "tef/TdmTEF.h"

namespace {

// The amount of the test mode, compared exactly on four decimals.
constexpr Currency kValorDeTeste = Currency::FromTenThousandths(11100);

void Log(const std::string& texto) {
    TFuncoes::GravarLog(texto);
}

// For what must not stop a payment nor its answer.
void LogSemFalha(const std::string& texto) noexcept {
    try {
        TFuncoes::GravarLog(texto);
    } catch (...) {
    }
}

}  // namespace

TTefService::TTefService(core::ProgramPaths caminhos)
    : FCaminhos(std::move(caminhos)),
      FDiario(FCaminhos.pastaSistema + kArquivoDiario),
      dmTEF(std::make_unique<TdmTEF>(FCaminhos)) {}

TTefService::~TTefService() = default;

template <class Passo>
void TTefService::NoDiario(Passo passo) noexcept {
    try {
        passo(FDiario);
    } catch (const std::exception& e) {
        LogSemFalha(std::string("Erro: ") + e.what());
    }
}

// With `transacoes` false only whether it is all settled now (what the initialisation kept aside
// for later, an approval that landed during it, is undone before and after the sale).
void TTefService::RegistraRecuperacao(TdmTEF& dm, bool inicializado, bool transacoes) {
    bool nadaPendente = false;
    try {
        nadaPendente = inicializado && !dm.RestaRecuperar();
    } catch (const std::exception& e) {
        // Counted as not settled: the journal does not claim what could not be checked.
        LogSemFalha(std::string("Erro: ") + e.what());
    }
    static const std::vector<tef::TransacaoRecuperada> kNenhuma;
    const auto& recuperadas = transacoes ? dm.TransacoesRecuperadas() : kNenhuma;
    if (recuperadas.empty() && !nadaPendente) {
        return;
    }
    NoDiario([&](tef::DiarioPagamentos& diario) { diario.Recuperar(recuperadas, nadaPendente); });
}

std::optional<TPagamentoTef> TTefService::Consultar(const std::string& NumeroNf) {
    return FDiario.Consultar(NumeroNf);
}

TdmTEF& TTefService::ReloadTEF() {
    // The old module goes before the new one is made, outside the lock: Interromper need not
    // wait for it.
    std::unique_ptr<TdmTEF> anterior;
    {
        const std::lock_guard<std::mutex> guarda(FModulo);
        anterior = std::move(dmTEF);
    }
    anterior.reset();
    auto novo = std::make_unique<TdmTEF>(FCaminhos);
    const std::lock_guard<std::mutex> guarda(FModulo);
    dmTEF = std::move(novo);
    if (FEncerrando) {
        dmTEF->Interromper();
    }
    return *dmTEF;
}

void TTefService::Interromper() {
    FEncerrando = true;
    const std::lock_guard<std::mutex> guarda(FModulo);
    if (dmTEF) {
        dmTEF->Interromper();
    }
}

TRetornoTef TTefService::Pagar(const TOrdemTef& AOrdem) {
    // The payment's entry in the journal, once it began; the amount as the gateway gets it.
    std::optional<std::uint64_t> registro;
    Currency valor = AOrdem.Valor;
    const TRetornoTef retorno = Executar(AOrdem, registro, valor);
    // The outcome is on disk before it is answered.
    if (registro) {
        const tef::EstadoPagamento estado = retorno.Status ? tef::EstadoPagamento::Aprovado
                                            : retorno.Mensagem == kConfirmacaoPendente
                                                ? tef::EstadoPagamento::ConfirmacaoPendente
                                                : tef::EstadoPagamento::NaoProcessado;
        NoDiario(
            [&](tef::DiarioPagamentos& diario) { diario.Concluir(*registro, estado, retorno); });
    } else {
        NoDiario([&](tef::DiarioPagamentos& diario) {
            diario.Recusar(AOrdem.NumeroNf, valor, retorno.Mensagem);
        });
    }
    return retorno;
}

TRetornoTef TTefService::Executar(const TOrdemTef& AOrdem, std::optional<std::uint64_t>& registro,
                                  Currency& valorDiario) {
    TRetornoTef retorno;
    std::vector<std::string> log;
    try {
        if (AOrdem.Token.empty()) {
            throw std::runtime_error("Token não especificado.");
        }
        // The amount in whole cents, as the gateway gets it, halves away from zero: 10.505 is
        // 10.51 for every step of the sale, and 0.004 is nothing.
        const std::int64_t milesimos = AOrdem.Valor.TenThousandths();
        const std::int64_t centavos =
            (milesimos >= 0 ? milesimos + 50 : milesimos - 50) / (Currency::kScale / 100);
        if (centavos <= 0) {
            throw std::runtime_error("O valor deve ser maior que zero.");
        }
        if (centavos > kValorMaximoCentavos) {
            throw std::runtime_error("O valor deve ser no máximo 9.999.999.999,99.");
        }
        const Currency valor = Currency::FromTenThousandths(centavos * (Currency::kScale / 100));
        valorDiario = valor;
        // The data module is the one of the payment in progress: a second payment would free it
        // under the first one.
        const std::unique_lock<std::mutex> trava(FPagamento, std::try_to_lock);
        if (!trava.owns_lock()) {
            throw std::runtime_error(kPagamentoEmAndamento);
        }
        if (FEncerrando) {
            throw std::runtime_error(kProgramaEncerrando);
        }
        // The journal has the payment before the gateway hears of it: a payment whose answer
        // could be lost without a trace is not made.
        try {
            registro = FDiario.Iniciar(AOrdem.NumeroNf, valor);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("O pagamento não foi feito: ") + e.what());
        }
        const std::uint64_t id = *registro;

        TdmTEF& dm = ReloadTEF();
        dm.OnVendaAprovada = [this, id](const TRetornoTef& aprovada) {
            NoDiario([&](tef::DiarioPagamentos& diario) {
                diario.Aprovar(id, aprovada.Rede, aprovada.NSU, aprovada.cAut);
            });
        };
        dm.OnVendaConfirmada = [this, id](const TRetornoTef& confirmada) {
            NoDiario([&](tef::DiarioPagamentos& diario) {
                diario.Concluir(id, tef::EstadoPagamento::Aprovado,
                                TRetornoTef{true, tef::kMensagemAprovado, confirmada.Rede,
                                            confirmada.NSU, confirmada.cAut});
            });
        };
        const bool inicializado = dm.ConfigurarTEF(&log);
        RegistraRecuperacao(dm, inicializado, true);
        Log("CONECTANDO AO TEF...");

        if (AOrdem.Valor == kValorDeTeste) {
            Log("TRANSACAO DE TESTE");
            retorno.Status = true;
            retorno.Mensagem = "TEF de teste concluído!";
            retorno.Rede = "VADAVIDARUZAVOZO";
            const auto agora = std::chrono::system_clock::now();
            retorno.NSU = platform::FormatDateTime("mmss", agora);
            retorno.cAut = platform::FormatDateTime("ddmmyyhhmmss", agora);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            return retorno;
        }

        if (!dm.TestarTEF()) {
            // The caller is told the fixed message; the gateway's reason is the last line of the
            // log list, and goes to the application log.
            LogSemFalha("Erro: " + (log.empty() ? std::string("TestarTEF") : log.back()));
            throw std::runtime_error("Impossível inicializar/encontrar Gerenciador Padrão.");
        }
        // The caller's texts cannot start lines of their own in the log.
        Log("PROCESSANDO PAGAMENTO...");
        Log("TOKEN: " + core::LogText(AOrdem.Token));
        Log("NUMERONF: " + core::LogText(AOrdem.NumeroNf));
        Log("VALOR: " + platform::FormatFloat("0.00", static_cast<double>(centavos) / 100.0));

        dm.ProcessarPagamento(AOrdem.NumeroNf, TFormaPagamento::fpNULL, valor);
        RegistraRecuperacao(dm, inicializado, false);
        if (!dm.FRetornoTef.Status) {
            if (dm.ConfirmacaoPendente()) {
                // Approved, not confirmed: the caller learns which card transaction stands open.
                retorno.Status = false;
                retorno.Mensagem = kConfirmacaoPendente;
                retorno.Rede = dm.FRetornoTef.Rede;
                retorno.NSU = dm.FRetornoTef.NSU;
                retorno.cAut = dm.FRetornoTef.cAut;
                LogSemFalha("CONFIRMAÇÃO PENDENTE: NSU " + core::LogText(retorno.NSU));
                return retorno;
            }
            throw std::runtime_error(dm.MensagemFalha().empty() ? tef::kMensagemNaoProcessado
                                                                : dm.MensagemFalha());
        }
        // Confirmed with the gateway: from here on the payment stands.
        retorno.Status = true;
        retorno.Mensagem = tef::kMensagemAprovado;
        retorno.Rede = dm.FRetornoTef.Rede;
        retorno.NSU = dm.FRetornoTef.NSU;
        retorno.cAut = dm.FRetornoTef.cAut;
        LogSemFalha("PROCESSANDO CONCLUÍDO.");
    } catch (const std::exception& e) {
        retorno.Status = false;
        retorno.Mensagem = e.what();
    } catch (...) {
        retorno.Status = false;
        retorno.Mensagem = "Erro desconhecido no pagamento.";
        LogSemFalha("Erro: " + retorno.Mensagem);
    }
    return retorno;
}
