#include "tef/TTefService.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/LogText.h"
#include "core/TFuncoes.h"
#include "platform/DateTimeFormat.h"
#include "platform/NumberFormat.h"
#include "tef/TdmTEF.h"

namespace {

// Held for the whole of a payment; a second one does not wait for it.
std::mutex gPagamento;
// Guards the dmTEF pointer between its replacement and Interromper, which comes from another
// thread.
std::mutex gModulo;
std::atomic<bool> gEncerrando{false};

// The amount of the test mode, compared exactly on four decimals.
constexpr Currency kValorDeTeste = Currency::FromTenThousandths(11100);

void Log(const std::string& texto) {
    TFuncoes::GravarLog(texto);
}

}  // namespace

TdmTEF& TTefService::ReloadTEF() {
    const std::lock_guard<std::mutex> guarda(gModulo);
    dmTEF.reset();
    dmTEF = std::make_unique<TdmTEF>();
    if (gEncerrando) {
        dmTEF->Interromper();
    }
    return *dmTEF;
}

void TTefService::Interromper() {
    gEncerrando = true;
    const std::lock_guard<std::mutex> guarda(gModulo);
    if (dmTEF) {
        dmTEF->Interromper();
    }
}

TRetornoTef TTefService::Pagar(const TOrdemTef& AOrdem) {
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
        // The data module is the one of the payment in progress: a second payment would free it
        // under the first one.
        const std::unique_lock<std::mutex> trava(gPagamento, std::try_to_lock);
        if (!trava.owns_lock()) {
            throw std::runtime_error(kPagamentoEmAndamento);
        }
        if (gEncerrando) {
            throw std::runtime_error(kProgramaEncerrando);
        }

        TdmTEF& dm = ReloadTEF();
        dm.ConfigurarTEF(&log);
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
            throw std::runtime_error("Impossível inicializar/encontrar Gerenciador Padrão.");
        }
        // The caller's texts cannot start lines of their own in the log.
        Log("PROCESSANDO PAGAMENTO...");
        Log("TOKEN: " + core::LogText(AOrdem.Token));
        Log("NUMERONF: " + core::LogText(AOrdem.NumeroNf));
        Log("VALOR: " + platform::FormatFloat("0.00", static_cast<double>(centavos) / 100.0));

        dm.ProcessarPagamento(AOrdem.NumeroNf, TFormaPagamento::fpNULL, valor);
        if (!dm.FRetornoTef.Status) {
            if (dm.ConfirmacaoPendente()) {
                // Approved, not confirmed: the caller learns which card transaction stands open.
                retorno.Status = false;
                retorno.Mensagem = kConfirmacaoPendente;
                retorno.Rede = dm.FRetornoTef.Rede;
                retorno.NSU = dm.FRetornoTef.NSU;
                retorno.cAut = dm.FRetornoTef.cAut;
                try {
                    Log("CONFIRMAÇÃO PENDENTE: NSU " + core::LogText(retorno.NSU));
                } catch (const std::exception&) {
                }
                return retorno;
            }
            throw std::runtime_error(dm.MensagemFalha().empty() ? "Pagamento não processado!"
                                                                : dm.MensagemFalha());
        }
        // Confirmed with the gateway: from here on the payment stands.
        retorno.Status = true;
        retorno.Mensagem = "TEF concluído com sucesso!";
        retorno.Rede = dm.FRetornoTef.Rede;
        retorno.NSU = dm.FRetornoTef.NSU;
        retorno.cAut = dm.FRetornoTef.cAut;
        try {
            Log("PROCESSANDO CONCLUÍDO.");
        } catch (const std::exception&) {
        }
    } catch (const std::exception& e) {
        retorno.Status = false;
        retorno.Mensagem = e.what();
    } catch (...) {
        retorno.Status = false;
        retorno.Mensagem = "Erro desconhecido no pagamento.";
    }
    return retorno;
}
