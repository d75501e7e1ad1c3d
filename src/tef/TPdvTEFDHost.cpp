// The host interface of the TEF component: messages, receipt-printer commands, questions about
// the sale, the keyboard and mouse lock. Every one raises an event and checks its answer.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <thread>

#include "platform/NumberFormat.h"
#include "platform/Process.h"
#include "tef/Decimal.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDClass.h"

namespace {

// Formats amounts for log lines with exactly two decimals, using the "0.00" pattern.
std::string Valor2(double valor) {
    return platform::FormatFloat("0.00", valor);
}

}  // namespace

// Shows one message through OnExibeMsg and returns the host's answer, which stays 0 when the event
// is unbound. Client messages use the client timer and every other operation uses the operator
// timer. When that timer is set, this call first waits until the previous message of that side has
// been up for EsperaMinimaMensagemFinal seconds.
int TPdvTEFD::DoExibeMsg(TPdvTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                         bool ManterTempoMinimo) {
    GravaLog(NomeGP() + " DoExibeMsg: Oper: " + NomeTipo(Operacao) + " Mensagem: " + Mensagem);
    auto& inicio = Operacao == opmExibirMsgCliente ? TempoInicialMensagemCliente
                                                   : TempoInicialMensagemOperador;
    if (inicio != std::chrono::steady_clock::time_point{}) {
        AguardarTempoMinimoDeExibicao(inicio);
    }
    // Dialogs that need an answer, and the prompt to detach a copy, bring the application back to
    // the front first.
    if (Operacao == opmOK || Operacao == opmYesNo || Operacao == opmDestaqueVia) {
        RestaurarFocoAplicacao();
    }
    // With the keyboard locked the operator could not answer an OK or Yes/No dialog. It is
    // unlocked just for the event and locked again afterwards, also when the event throws.
    const bool desbloqueia = FTecladoBloqueado && (Operacao == opmOK || Operacao == opmYesNo);
    if (desbloqueia) {
        BloquearMouseTeclado(false);
    }
    int resposta = 0;
    try {
        if (OnExibeMsg) {
            OnExibeMsg(Operacao, Mensagem, resposta);
        }
    } catch (...) {
        if (desbloqueia) {
            BloquearMouseTeclado(true);
        }
        throw;
    }
    if (desbloqueia) {
        BloquearMouseTeclado(true);
    }
    // ManterTempoMinimo stamps this message so the next one on the same side waits for it.
    // Otherwise the timer is reset and the next message shows at once.
    inicio = ManterTempoMinimo ? std::chrono::steady_clock::now()
                               : std::chrono::steady_clock::time_point{};
    return resposta;
}

// Without an OnExibeQRCode handler, the data goes to the client message area prefixed with
// "QRCODE=".
void TPdvTEFD::DoExibeQRCode(const std::string& Dados) {
    if (OnExibeQRCode) {
        OnExibeQRCode(Dados);
    } else {
        DoExibeMsg(opmExibirMsgCliente, "QRCODE=" + Dados);
    }
}

// Blocks until EsperaMinimaMensagemFinal whole seconds have passed since TempoInicial, reporting
// each step to OnAguardaResp. Elapsed time is truncated to seconds. With a minimum of 5 and
// FEsperaSleep of 250 ms, at 4.9 s the next wait is 100 ms, after which the loop reads 5 and
// stops. A minimum of 0 or less returns at once.
void TPdvTEFD::AguardarTempoMinimoDeExibicao(std::chrono::steady_clock::time_point TempoInicial) {
    const auto decorridos = [&] {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::steady_clock::now() - TempoInicial)
                                    .count());
    };
    for (int segundos = decorridos(); EsperaMinimaMensagemFinal > segundos;
         segundos = decorridos()) {
        GravaLog(NomeGP() + " AguardarTempoMinimoDeExibicao: " +
                 platform::FormatFloat("###.##", segundos) + " segundos");
        if (OnAguardaResp) {
            bool interromper = false;
            OnAguardaResp("TempoMinimoMensagemFinal", segundos, interromper);
        }
        // The last look comes when the time is up, not up to a polling interval after it; the
        // program ending cuts the wait short.
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            TempoInicial + std::chrono::seconds(EsperaMinimaMensagemFinal) -
            std::chrono::steady_clock::now());
        // The clamp keeps each wait between 0 and FEsperaSleep milliseconds, so a time already
        // past never becomes a negative wait.
        if (platform::WaitUnlessWoken(std::clamp(resta, std::chrono::milliseconds(0),
                                                 std::chrono::milliseconds(FEsperaSleep)),
                                      &FDespertador)) {
            break;
        }
    }
}

// Records the lock state first, because DoExibeMsg reads it to decide whether to unlock around a
// dialog. The host may take over the lock by setting tratado in OnBloqueiaMouseTeclado; otherwise
// platform::BlockInput does it.
void TPdvTEFD::BloquearMouseTeclado(bool Bloqueia) {
    FTecladoBloqueado = Bloqueia;
    GravaLog(std::string("BloquearMouseTeclado: ") + (Bloqueia ? "SIM" : "NAO"));
    bool tratado = false;
    if (OnBloqueiaMouseTeclado) {
        OnBloqueiaMouseTeclado(Bloqueia, tratado);
    }
    // Unlocking also discards typed keys through LimparTeclado, before input is given back to the
    // system.
    if (!Bloqueia) {
        LimparTeclado();
    }
    if (!tratado) {
        platform::BlockInput(Bloqueia);
    }
}

// Clearing the keyboard is left wholly to the host; with no OnLimpaTeclado bound, nothing happens.
void TPdvTEFD::LimparTeclado() {
    bool tratado = false;
    if (OnLimpaTeclado) {
        OnLimpaTeclado(tratado);
    }
}

// Focus is restored only by the host's OnRestauraFocoAplicacao; with the event unbound, nothing
// happens.
void TPdvTEFD::RestaurarFocoAplicacao() {
    bool tratado = false;
    if (OnRestauraFocoAplicacao) {
        OnRestauraFocoAplicacao(tratado);
    }
}

// ---- Receipt-printer commands. An unbound event counts as a command not handled.

int TPdvTEFD::VerificaRetornoECF(int retorno, const std::string& naoTratado,
                                 const std::string& erro) {
    // A code of 1 or more is success and is passed through, 0 is an error, and a negative code
    // means not handled. Callers start from -1, so an unbound event, or one that leaves the code
    // alone, counts as not handled. Both failures log and throw EPdvTEFDECF, the printer-failure
    // type that the retry loops catch.
    if (retorno >= 1) {
        return retorno;
    }
    const std::string& texto = retorno < 0 ? naoTratado : erro;
    GravaLog(texto);
    throw EPdvTEFDECF(texto);
}

// Sends a generic printer command together with the current response, so the handler can read its
// data.
int TPdvTEFD::ComandarECF(TPdvTEFDOperacaoECF Operacao) {
    const std::string id = NomeTipo(Operacao);
    GravaLog(NomeGP() + " ComandarECF: Oper: " + id);
    int retorno = -1;
    if (OnComandaECF) {
        OnComandaECF(Operacao, Resp(), retorno);
    }
    return VerificaRetornoECF(retorno, "Operação [" + id + "] não tratada em \"OnComandaECF\"",
                              "Erro ao executar Operação: [" + id + "]");
}

int TPdvTEFD::ECFSubtotaliza(double DescAcres) {
    GravaLog(NomeGP() + " ECFSubtotaliza: DescAcres: " + Valor2(DescAcres));
    // Without the specific subtotal event, the generic opeSubTotalizaCupom command is used instead
    // and its code is returned.
    if (!OnComandaECFSubtotaliza) {
        return ComandarECF(opeSubTotalizaCupom);
    }
    int retorno = -1;
    OnComandaECFSubtotaliza(DescAcres, retorno);
    VerificaRetornoECF(retorno, "\"OnComandaECFSubtotaliza\" não tratada",
                       "Erro ao executar \"OnComandaECFSubtotaliza\"");
    // After the host's own subtotal, the payments are printed with the generic command. The
    // subtotal code is returned, but a failing payment print throws instead.
    ComandarECF(opeImprimePagamentos);
    return retorno;
}

int TPdvTEFD::ECFPagamento(const std::string& Indice, double Valor) {
    GravaLog(NomeGP() + " ECFPagamento: Indice: " + Indice + " Valor: " + Valor2(Valor));
    int retorno = -1;
    if (OnComandaECFPagamento) {
        OnComandaECFPagamento(Indice, Valor, retorno);
    }
    return VerificaRetornoECF(retorno, "\"OnComandaECFPagamento\" não tratada",
                              "Erro ao executar \"OnComandaECFPagamento\"");
}

// Opens the linked receipt for document COO and payment method Indice with the given amount; the
// callers pass the total of a whole payment group.
int TPdvTEFD::ECFAbreVinculado(const std::string& COO, const std::string& Indice, double Valor) {
    GravaLog(NomeGP() + " ECFAbreVinculado: COO: " + COO + " Indice: " + Indice +
             " Valor: " + Valor2(Valor));
    int retorno = -1;
    if (OnComandaECFAbreVinculado) {
        OnComandaECFAbreVinculado(COO, Indice, Valor, retorno);
    }
    return VerificaRetornoECF(retorno, "\"OnComandaECFAbreVinculado\" não tratado",
                              "Erro ao executar \"OnComandaECFAbreVinculado\"");
}

// Prints one copy of a receipt image, Via counting from 1, into a linked receipt or a management
// report as TipoRelatorio says.
int TPdvTEFD::ECFImprimeVia(TPdvTEFDTipoRelatorio TipoRelatorio, int Via,
                            const std::vector<std::string>& ImagemComprovante) {
    GravaLog(NomeGP() + " ECFImprimeVia: " + NomeTipo(TipoRelatorio) +
             " Via: " + std::to_string(Via));
    int retorno = -1;
    if (OnComandaECFImprimeVia) {
        OnComandaECFImprimeVia(TipoRelatorio, Via, ImagemComprovante, retorno);
    }
    return VerificaRetornoECF(retorno, "\"OnComandaECFImprimeVia\" não tratado",
                              "Erro ao executar \"OnComandaECFImprimeVia\"");
}

// ---- Questions about the sale

std::string TPdvTEFD::InfoECFAsString(TPdvTEFDInfoECF Operacao) {
    GravaLog("InfoECF: " + NomeTipo(Operacao));
    std::string resposta;
    // The result is never empty, because the event is called until it answers something. A throw,
    // including the one for an unbound event, asks the operator whether to go on. No rethrows the
    // message as EPdvTEFDECF; Yes tries again.
    while (resposta.empty()) {
        try {
            if (!OnInfoECF) {
                throw EPdvTEFDErro("Evento \"OnInfoECF\" não programado");
            }
            OnInfoECF(Operacao, resposta);
        } catch (const std::exception& e) {
            const std::string mensagem = e.what();
            GravaLog(NomeGP() + "   Erro: " + mensagem);
            if (DoExibeMsg(opmYesNo, "Impressora não responde.\r\nDeseja continuar ?") != mrYes) {
                throw EPdvTEFDECF(mensagem);
            }
            resposta.clear();
        }
    }
    GravaLog("    Ret: " + resposta);
    return resposta;
}

double TPdvTEFD::InfoECFAsDouble(TPdvTEFDInfoECF Operacao, int DefaultValue) {
    // Parses a printer amount after turning commas into dots. "10,5" gives 10.5. "1.234,56"
    // becomes "1.234.56", parses only up to the second dot and so falls back to DefaultValue.
    // Empty, partial, infinite and NaN text use DefaultValue too.
    std::string texto = tef::Trim(InfoECFAsString(Operacao));
    for (char& c : texto) {
        if (c == ',') {
            c = '.';
        }
    }
    double valor = DefaultValue;
    double lido = 0;
    const char* fim = texto.data() + texto.size();
    const auto [ptr, ec] = std::from_chars(texto.data(), fim, lido);
    if (!texto.empty() && ec == std::errc() && ptr == fim && std::isfinite(lido)) {
        valor = lido;
    }
    try {
        // Rounds to two decimals, with a tie going to the even cent.
        valor = tef::ArredondaDecimal(valor, 2, tef::Arredondamento::MeioParaPar);
    } catch (const EConvertError&) {
        valor = DefaultValue;  // beyond any amount a sale can have
    }
    // A caller that passes kValorInvalido as the default gets an exception for text that is not a
    // number, instead of a value.
    if (valor == kValorInvalido) {
        throw EPdvTEFDErro("Erro na conversão do Valor Retornado de: OnInfoECF( " +
                           NomeTipo(Operacao) + ")");
    }
    return valor;
}

char TPdvTEFD::EstadoECF() {
    const std::string resposta = InfoECFAsString(ineEstadoECF);
    // resposta is never empty here, since InfoECFAsString loops until it is not.
    char estado = resposta[0];
    // Lower-case letters are accepted and folded to upper case before the check.
    if (estado >= 'a' && estado <= 'z') {
        estado = static_cast<char>(estado - 'a' + 'A');
    }
    if (std::string_view("CGLNOPRV").find(estado) == std::string_view::npos) {
        throw EPdvTEFDECF(
            "Retorno de \"OnInfoEcf( ineEstadoECF, Retorno )\" deve ser:\r\n"
            "\"L\" = Livre\r\n"
            "\"V\" = Venda de Itens\r\n"
            "\"P\" - Pagamento (ou SubTotal efetuado)\r\n"
            "\"C\" ou \"R\" - CDC ou Cupom Vinculado\r\n"
            "\"G\" ou \"R\" - Relatório Gerencial\r\n"
            "\"N\" - Recebimento Não Fiscal\r\n"
            "\"O\" - Outro");
    }
    return estado;
}
