/*
 * Plays a fiscal printer in software for the TEF component so that one card sale can run on a
 * request thread with no windows. ConfigurarTEF reads Korvel.ini, sets the component's waits and
 * gateway folder, turns the receipt printer on and initialises the gateway. During that
 * initialisation FRecuperando sends the recovery's confirmations and undos to FRecuperadas rather
 * than to the sale handlers. ProcessarPagamento then calls CRT, and the component calls back the
 * PdvTEFD handlers: they move FStatusVenda, write log lines to FMemo and, on confirmation, fill
 * FRetornoTef and print the first copy. FInterrompido, set from any thread, ends each wait at its
 * next poll.
 */
#include "tef/TdmTEF.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <optional>
#include <utility>

#include "core/TFuncoes.h"
#include "platform/NumberFormat.h"
#include "platform/Paths.h"
#include "tef/CopiaSeguranca.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFArquivo.h"
#include "tef/TPdvTEFDDial.h"
#include "tef/TPdvTEFDReq.h"

namespace {

// Eighty characters long, so Regua never returns more than 80 columns, however wide the font is.
constexpr const char* kRegua =
    "....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+....8";

// A decimal integer as the settings hold it, 0 when the text is empty, not a number or beyond
// the integer range. Leading blanks and a sign are accepted.
int InteiroOuZero(const std::string& texto) {
    size_t i = 0;
    // Only spaces are skipped, and only at the start: a leading tab, or any trailing blank, hits
    // the digit check below and makes the whole text 0.
    while (i < texto.size() && texto[i] == ' ') {
        ++i;
    }
    bool negativo = false;
    if (i < texto.size() && (texto[i] == '-' || texto[i] == '+')) {
        negativo = texto[i] == '-';
        ++i;
    }
    // Empty text, text of blanks only, or a lone sign ("-") ends here as 0.
    if (i == texto.size()) {
        return 0;
    }
    long long valor = 0;
    for (; i < texto.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(texto[i]))) {
            return 0;
        }
        valor = valor * 10 + (texto[i] - '0');
        // The limit is INT_MAX + 1 so that "-2147483648" can still become INT_MIN. Since
        // accumulation stops as soon as it is passed, the long long never holds more than about
        // eleven digits and cannot overflow.
        if (valor > static_cast<long long>(INT_MAX) + 1) {
            return 0;
        }
    }
    valor = negativo ? -valor : valor;
    // A positive INT_MAX + 1 does not fit: "2147483648" gives 0, while "-2147483648" gives
    // INT_MIN.
    return valor > INT_MAX ? 0 : static_cast<int>(valor);
}

// For what must not stop a payment: a log that cannot be written loses the line, not the sale.
void GravarLogSemFalha(const std::string& texto) noexcept {
    try {
        TFuncoes::GravarLog(texto);
    } catch (...) {
    }
}

double EmReais(Currency valor) {
    // Currency counts ten-thousandths; dividing by kScale gives reais as a double, which is what
    // the component's amount parameters and the subtotal answer take.
    return static_cast<double>(valor.TenThousandths()) / static_cast<double>(Currency::kScale);
}

// The ruler cut to `colunas` characters.
std::string Regua(int colunas) {
    const std::string regua = kRegua;
    // A negative count gives an empty ruler, and a count beyond the ruler's length gives all of
    // it, since substr clamps.
    return regua.substr(0, colunas < 0 ? 0 : static_cast<size_t>(colunas));
}

}  // namespace

TdmTEF::TdmTEF(core::ProgramPaths caminhos) : FCaminhos(std::move(caminhos)) {
    // The backup copies of approved payments, beside the other files of the program.
    if (!FCaminhos.pastaSistema.empty()) {
        // With no system folder the component keeps its own backup path.
        PdvTEFD.SetPathBackup(FCaminhos.pastaSistema + "TEF");
    }
    // The design value for the status-file wait; ConfigurarTEF replaces it when ESPERA_STS is set.
    PdvTEFD.SetEsperaSTS(7);
    // Each event is forwarded through a lambda that captures this. This works because PdvTEFD is a
    // member and cannot outlive the module.
    PdvTEFD.OnAguardaResp = [this](const std::string& arquivo, int segundos, bool& interromper) {
        PdvTEFDAguardaResp(arquivo, segundos, interromper);
    };
    PdvTEFD.OnExibeMsg = [this](TPdvTEFDOperacaoMensagem operacao, const std::string& mensagem,
                                int& resultado) { PdvTEFDExibeMsg(operacao, mensagem, resultado); };
    PdvTEFD.OnExibeQRCode = [this](const std::string& dados) { PdvTEFDExibeQRCode(dados); };
    PdvTEFD.OnBloqueiaMouseTeclado = [this](bool bloqueia, bool& tratado) {
        PdvTEFDBloqueiaMouseTeclado(bloqueia, tratado);
    };
    PdvTEFD.OnComandaECF = [this](TPdvTEFDOperacaoECF operacao, TPdvTEFDResp& resp, int& retorno) {
        PdvTEFDComandaECF(operacao, resp, retorno);
    };
    PdvTEFD.OnComandaECFSubtotaliza = [this](double descAcre, int& retorno) {
        PdvTEFDComandaECFSubtotaliza(descAcre, retorno);
    };
    PdvTEFD.OnComandaECFPagamento = [this](const std::string& indice, double valor, int& retorno) {
        PdvTEFDComandaECFPagamento(indice, valor, retorno);
    };
    PdvTEFD.OnComandaECFAbreVinculado = [this](const std::string& coo, const std::string& indice,
                                               double valor, int& retorno) {
        PdvTEFDComandaECFAbreVinculado(coo, indice, valor, retorno);
    };
    PdvTEFD.OnComandaECFImprimeVia = [this](TPdvTEFDTipoRelatorio tipo, int via,
                                            const std::vector<std::string>& imagem, int& retorno) {
        PdvTEFDComandaECFImprimeVia(tipo, via, imagem, retorno);
    };
    PdvTEFD.OnInfoECF = [this](TPdvTEFDInfoECF operacao, std::string& retorno) {
        PdvTEFDInfoECF(operacao, retorno);
    };
    PdvTEFD.OnAntesFinalizarRequisicao = [this](TPdvTEFDReq& req) {
        PdvTEFDAntesFinalizarRequisicao(req);
    };
    PdvTEFD.OnDepoisConfirmarTransacoes = [this](TPdvTEFDRespostasPendentes& pendentes) {
        PdvTEFDDepoisConfirmarTransacoes(pendentes);
    };
    PdvTEFD.OnDepoisCancelarTransacoes = [this](TPdvTEFDRespostasPendentes& pendentes) {
        PdvTEFDDepoisCancelarTransacoes(pendentes);
    };
    PdvTEFD.OnGravarLog = [this](TPdvTEFDTipo gp, const std::string& linha, bool& tratado) {
        PdvTEFDGravarLog(gp, linha, tratado);
    };

    // Barcodes are switched off and the QR code gets fixed settings. Lines between receipts start
    // at 0 until ConfigurarPosPrinter reads LINHAS_CUPONS.
    PdvPosPrinter.ConfigBarras() = {false, 0, 0, 0};
    PdvPosPrinter.SetConfigQRCode({2, 4, 0});
    PdvPosPrinter.SetLinhasEntreCupons(0);
}

TdmTEF::~TdmTEF() = default;

std::string TdmTEF::LerKorvel(const std::string& secao, const std::string& chave) const {
    return TFuncoes::IniFileReadString(FCaminhos.korvelIni, secao, chave);
}

void TdmTEF::AdicionarLinhaLog(const std::string& S) {
    // Without a list, log lines are dropped. The pointer is the caller's and is replaced only by
    // the next ConfigurarTEF.
    if (FMemo != nullptr) {
        FMemo->push_back(S);
    }
}

// The receipt commands of the component print nothing: the receipt is printed once the
// transaction is confirmed (PdvTEFDDepoisConfirmarTransacoes).
void TdmTEF::AdicionarLinhaImpressao(const std::string& /*ALinha*/) {}

void TdmTEF::PularLinhasECortar() {
    AdicionarLinhaImpressao("</pular_linhas>");
    AdicionarLinhaImpressao("</corte>");
}

void TdmTEF::FinalizarVenda() {
    FStatusVenda = stsFinalizada;
}

void TdmTEF::CancelarVenda() {
    FStatusVenda = stsCancelada;
    // Besides marking the sale cancelled, this asks the component to undo every transaction it
    // still holds unconfirmed.
    PdvTEFD.CancelarTransacoesPendentes();
}

bool TdmTEF::ConfigurarTEF(std::vector<std::string>* Memo) {
    try {
        // Set first, so that every line written during the rest of the configuration reaches the
        // caller's list.
        FMemo = Memo;
        PdvTEFD.SetGPAtual(gpTefDial);
        PdvTEFD.SetArqLOG(platform::IncludeTrailingSeparator(FCaminhos.pastaSistema) +
                          "TEF_LOG.txt");
        PdvTEFD.SuportaDesconto = false;
        PdvTEFD.SuportaSaque = false;
        // The confirmation precedes the receipts, which lets PdvTEFDDepoisConfirmarTransacoes
        // report a sale before printing can fail.
        PdvTEFD.ConfirmarAntesDosComprovantes = true;
        TPdvTEFDIdentificacao& identificacao = PdvTEFD.Identificacao();
        identificacao.SetSoftwareHouse("VESKAR INFORMÁTICA LTDA");
        identificacao.SetRegistroCertificacao("000000");
        identificacao.SetNomeAplicacao("Marelo");
        identificacao.SetVersaoAplicacao("14.0");
        // Neither payment nor closing is automatic: ProcessarPagamento drives the sale itself.
        PdvTEFD.SetAutoEfetuarPagamento(false);
        PdvTEFD.SetAutoFinalizarCupom(false);

        // The component's waits, for tests and for gateway programs slower or faster than
        // usual: absent keys keep its defaults (250 ms between looks at a file, 7 s for a status
        // file, 5 s for a standing message); a look interval out of range fails the
        // configuration.
        if (const std::string sleep = LerKorvel("TEF", "ESPERA_SLEEP"); !sleep.empty()) {
            // Text that is not a number reaches the component as 0.
            PdvTEFD.SetEsperaSleep(InteiroOuZero(sleep));
        }
        if (const std::string sts = LerKorvel("TEF", "ESPERA_STS"); !sts.empty()) {
            PdvTEFD.SetEsperaSTS(InteiroOuZero(sts));
        }
        if (const std::string mensagem = LerKorvel("TEF", "ESPERA_MENSAGEM"); !mensagem.empty()) {
            PdvTEFD.EsperaMinimaMensagemFinal = std::max(0, InteiroOuZero(mensagem));
        }
        // How long an unacknowledged confirmation is tried again (60 s), and the longest wait
        // for a response file (absent or 0: as long as the customer takes).
        if (const std::string cnf = LerKorvel("TEF", "ESPERA_CONFIRMACAO"); !cnf.empty()) {
            PdvTEFD.EsperaConfirmacao = std::max(0, InteiroOuZero(cnf));
        }
        if (const std::string resposta = LerKorvel("TEF", "ESPERA_RESPOSTA"); !resposta.empty()) {
            PdvTEFD.TEFDial().EsperaResposta = std::max(0, InteiroOuZero(resposta));
        }

        std::string pasta = LerKorvel("TEF", "PATH");
        if (pasta.empty()) {
            pasta = TPdvTEFDDial::kPastaPadrao;
        }
        TPdvTEFDDial& dial = PdvTEFD.TEFDial();
        dial.DefinirPasta(pasta);
        dial.SetGPExeName(LerKorvel("TEF", "PATH_GP"));
        // The request and response file names go to the log list, so the folder in use can be
        // checked.
        AdicionarLinhaLog(dial.ArqReq());
        AdicionarLinhaLog(dial.ArqResp());

        // AtivarPosPrinter configures the printer again and throws when PORTA is empty, so a
        // missing printer port fails the configuration before the gateway is initialised.
        ConfigurarPosPrinter();
        AtivarPosPrinter();

        // Recovery results from an earlier ConfigurarTEF are discarded before this initialisation
        // adds its own.
        FRecuperadas.clear();
        FRecuperando = true;
        // The guard clears FRecuperando when the scope ends, even if Inicializar throws. Otherwise
        // later sales' confirmations would be collected as recovery instead of reaching
        // OnVendaConfirmada.
        struct Fim {
            bool& f;
            ~Fim() { f = false; }
        } fim{FRecuperando};
        PdvTEFD.Inicializar(gpTefDial);
        AdicionarLinhaLog("TEF Ativo");
        return true;
    } catch (const std::exception& e) {
        GravarLogSemFalha(e.what());
        return false;
    }
}

void TdmTEF::ConfigurarPosPrinter() {
    AdicionarLinhaLog("- ConfigurarPosPrinter");
    // The printer is deactivated before its settings change; AtivarPosPrinter turns it on again.
    PdvPosPrinter.Desativar();
    PdvPosPrinter.SetModelo(TPdvPosPrinterModelo::ppEscDiebold);
    PdvPosPrinter.SetPaginaDeCodigo(TPdvPosPaginaCodigo::pc850);
    PdvPosPrinter.SetPorta(LerKorvel("POS_PRINTER", "PORTA"));
    // A missing or non-numeric value gives 0 columns.
    PdvPosPrinter.SetColunasFonteNormal(InteiroOuZero(LerKorvel("POS_PRINTER", "COLUNAS")));
    PdvPosPrinter.SetLinhasEntreCupons(InteiroOuZero(LerKorvel("POS_PRINTER", "LINHAS_CUPONS")));
    // The spacing is one byte: only its low 8 bits count.
    PdvPosPrinter.SetEspacoEntreLinhas(InteiroOuZero(LerKorvel("POS_PRINTER", "ESPACO_LINHAS")) &
                                       0xFF);
}

void TdmTEF::AtivarPosPrinter() {
    AdicionarLinhaLog("- AtivarPosPrinter");
    ConfigurarPosPrinter();
    if (PdvPosPrinter.Porta().empty()) {
        throw std::runtime_error("Porta não definida");
    }
    PdvPosPrinter.Ativar();
}

bool TdmTEF::RestaRecuperar() {
    TPdvTEFDDial& dial = PdvTEFD.TEFDial();
    const std::string& pasta = PdvTEFD.PathBackup();
    // Three things remain to settle: backup copies of approvals, undo records in the backup
    // folder, or an undo marker beside the response file. The last check is skipped when no
    // response file name is known.
    return !tef::ListaCopiasSeguranca(pasta, dial.Name, tef::kSufixoCopia).empty() ||
           !tef::ListaCopiasSeguranca(pasta, dial.Name, tef::kSufixoDesfazer).empty() ||
           (!dial.ArqResp().empty() && tef::ArquivoExiste(dial.ArqResp() + tef::kSufixoDesfazer));
}

bool TdmTEF::TestarTEF() {
    try {
        // The failure's reason goes to the log list, not to the application log.
        PdvTEFD.ATV(gpNenhum);
        return true;
    } catch (const std::exception& e) {
        AdicionarLinhaLog(e.what());
        return false;
    }
}

bool TdmTEF::ProcessarPagamento(const std::string& COO, TFormaPagamento /*TipoPagamento*/,
                                Currency Valor) {
    // Every per-sale field is reset here, so a module reused for a second sale carries nothing
    // over from the first.
    FValor = Valor;
    FStatusVenda = stsEmPagamento;
    FRetornoTef = TRetornoTef{};
    FConfirmacaoPendente = false;
    FMensagemFalha.clear();
    // The approval, once there is one: what the caller is told when its confirmation stays
    // pending.
    std::optional<TRetornoTef> aprovada;
    // This runs after the attempt, whether it ended normally or by exception. An approval whose
    // confirmation never set Status is marked pending, and its Rede, NSU and cAut are copied so
    // the caller can report them.
    const auto pendente = [&] {
        if (aprovada && !FRetornoTef.Status) {
            FConfirmacaoPendente = true;
            FRetornoTef.Rede = aprovada->Rede;
            FRetornoTef.NSU = aprovada->NSU;
            FRetornoTef.cAut = aprovada->cAut;
        }
    };
    bool ok = false;
    try {
        // The amount goes through EmReais. The remaining arguments are fixed values passed as they
        // stand.
        if (PdvTEFD.CRT(EmReais(Valor), "01", COO, 0)) {
            const TPdvTEFDRespostasPendentes& pendentes = PdvTEFD.RespostasPendentes();
            if (!pendentes.Empty()) {
                // The last pending response is taken as this sale's approval.
                const TPdvTEFResp& ultima = pendentes[pendentes.Count() - 1];
                AdicionarLinhaLog("NSU: " + ultima.NSU + ", Rede: " + ultima.Rede +
                                  ", cAut: " + ultima.CodigoAutorizacaoTransacao);
                aprovada = TRetornoTef{};
                aprovada->Rede = ultima.Rede;
                aprovada->NSU = ultima.NSU;
                aprovada->cAut = ultima.CodigoAutorizacaoTransacao;
                // A throwing handler is logged and does not stop the confirmation that follows.
                if (OnVendaAprovada) {
                    try {
                        OnVendaAprovada(*aprovada);
                    } catch (const std::exception& e) {
                        GravarLogSemFalha(std::string("Erro: ") + e.what());
                    }
                }
            }
            // The sale is marked finished before the pending transactions are printed, which is
            // when the confirmation handler runs.
            FStatusVenda = stsFinalizada;
            PdvTEFD.ImprimirTransacoesPendentes();
            // True only when PdvTEFDDepoisConfirmarTransacoes set Status. An approval whose
            // confirmation was not acknowledged leaves ok false.
            ok = FRetornoTef.Status;
        }
    } catch (const std::exception& e) {
        // Only an undone approval gives the caller a message; every other failure is only logged.
        if (dynamic_cast<const EPdvTEFDTransacaoDesfeita*>(&e) != nullptr) {
            FMensagemFalha = e.what();
        }
        GravarLogSemFalha(std::string("Erro: ") + e.what());
    }
    pendente();
    // Approvals kept aside during this sale (a late answer to an earlier request) are undone
    // now, while the gateway program is known to answer.
    if (!FInterrompido && !FConfirmacaoPendente) {
        try {
            PdvTEFD.TEFDial().DesfazerRegistrosGuardados();
        } catch (const std::exception& e) {
            GravarLogSemFalha(std::string("Erro: ") + e.what());
        }
    }
    return ok;
}

void TdmTEF::PdvTEFDAntesFinalizarRequisicao(TPdvTEFDReq& Req) {
    AdicionarLinhaLog("Enviando: " + Req.Header() + " ID: " + std::to_string(Req.ID()));
    // Resetting the remembered timeout makes the first poll of each request write its "Aguardando"
    // line.
    FCanceladoPeloOperador = false;
    FTempoDeEspera = 0;
}

void TdmTEF::PdvTEFDAguardaResp(const std::string& Arquivo, int SegundosTimeOut,
                                bool& Interromper) {
    // The operator's cancel is one-shot: it ends one wait and is then cleared.
    if (FCanceladoPeloOperador) {
        FCanceladoPeloOperador = false;
        Interromper = true;
        return;
    }
    // The program is ending: no wait of this payment may hold it up, whatever it waits for.
    if (FInterrompido) {
        Interromper = true;
        return;
    }
    // Only a change of timeout is logged. For example, polls with 7, 7, 7 and then 0 write two
    // lines, not four.
    if (PdvTEFD.GPAtual() == gpTefDial && SegundosTimeOut != FTempoDeEspera) {
        AdicionarLinhaLog("Aguardando: " + Arquivo + " " + std::to_string(SegundosTimeOut));
        FTempoDeEspera = SegundosTimeOut;
    }
    // A request thread has no window messages to process.
}

void TdmTEF::PdvTEFDExibeMsg(TPdvTEFDOperacaoMensagem /*Operacao*/, const std::string& Mensagem,
                             int& /*AModalResult*/) {
    // With no screen, every message meant for the operator goes to the application log.
    TFuncoes::GravarLog(Mensagem);
}

void TdmTEF::PdvTEFDExibeQRCode(const std::string& /*Dados*/) {}

void TdmTEF::PdvTEFDBloqueiaMouseTeclado(bool Bloqueia, bool& Tratado) {
    AdicionarLinhaLog(std::string("BloqueiaMouseTeclado = ") + (Bloqueia ? "SIM" : "NAO"));
    // Leaving Tratado false tells the component this handler did nothing.
    Tratado = false;
}

void TdmTEF::PdvTEFDGravarLog(TPdvTEFDTipo /*GP*/, const std::string& ALogLine, bool& /*Tratado*/) {
    AdicionarLinhaLog(ALogLine);
}

void TdmTEF::PdvTEFDInfoECF(TPdvTEFDInfoECF Operacao, std::string& RetornoECF) {
    switch (Operacao) {
        case ineSubTotal:
            // The subtotal is the sale's amount in reais, as text.
            RetornoECF = platform::FloatToStr(EmReais(FValor));
            break;
        case ineEstadoECF:
            // "V" while the sale is started, "P" while it is in payment, and "L" for every other
            // state.
            switch (FStatusVenda) {
                case stsIniciada:
                    RetornoECF = "V";
                    break;
                case stsEmPagamento:
                    RetornoECF = "P";
                    break;
                default:
                    RetornoECF = "L";
                    break;
            }
            break;
        case ineTotalAPagar:
            // Nothing is ever left to pay.
            RetornoECF = "0";
            break;
    }
}

void TdmTEF::PdvTEFDComandaECF(TPdvTEFDOperacaoECF Operacao, TPdvTEFDResp& /*Resp*/,
                               int& RetornoECF) {
    AdicionarLinhaLog("PdvTEFD1ComandaECF: " + NomeTipo(Operacao));
    try {
        switch (Operacao) {
            case opeAbreGerencial:
                AdicionarLinhaImpressao("</zera>");
                break;
            case opeFechaGerencial:
            case opeFechaVinculado:
                PularLinhasECortar();
                // Closing a report ends the sale only when a TEF operation was in progress; other
                // states are left alone.
                if (FStatusVenda == stsOperacaoTEF) {
                    FStatusVenda = stsFinalizada;
                }
                break;
            case opePulaLinhas:
                PularLinhasECortar();
                break;
            case opeSubTotalizaCupom:
                if (FStatusVenda == stsIniciada) {
                    FStatusVenda = stsEmPagamento;
                }
                break;
            case opeFechaCupom:
                FinalizarVenda();
                break;
            case opeCancelaCupom:
                CancelarVenda();
                break;
            case opeImprimePagamentos:
                break;
        }
        // Every operation reports success, including those that do nothing, unless one of the
        // steps above throws.
        RetornoECF = 1;
    } catch (const std::exception& e) {
        // The component reports the failed command itself; its cause is only known here.
        GravarLogSemFalha(std::string("Erro: ") + e.what());
        RetornoECF = 0;
    }
}

void TdmTEF::PdvTEFDComandaECFSubtotaliza(double DescAcre, int& /*RetornoECF*/) {
    AdicionarLinhaLog("PdvTEFD1ComandaECFSubtotaliza: DescAcre: " +
                      platform::FormatCurrencyBr(DescAcre));
    if (FStatusVenda == stsIniciada) {
        FStatusVenda = stsEmPagamento;
    }
}

void TdmTEF::PdvTEFDComandaECFPagamento(const std::string& IndiceECF, double Valor,
                                        int& RetornoECF) {
    AdicionarLinhaLog("PdvTEFD1ComandaECFPagamento, IndiceECF: " + IndiceECF +
                      " Valor: " + platform::FormatCurrencyBr(Valor));
    // The payment is only logged and accepted.
    RetornoECF = 1;
}

void TdmTEF::PdvTEFDComandaECFAbreVinculado(const std::string& COO, const std::string& IndiceECF,
                                            double Valor, int& RetornoECF) {
    AdicionarLinhaLog("PdvTEFD1ComandaECFAbreVinculado, COO:" + COO + " IndiceECF: " + IndiceECF +
                      " Valor: " + platform::FormatCurrencyBr(Valor));
    AdicionarLinhaImpressao("</zera>");
    AdicionarLinhaImpressao("</linha_dupla>");
    RetornoECF = 1;
}

void TdmTEF::PdvTEFDComandaECFImprimeVia(TPdvTEFDTipoRelatorio /*TipoRelatorio*/, int Via,
                                         const std::vector<std::string>& ImagemComprovante,
                                         int& RetornoECF) {
    AdicionarLinhaLog("PdvTEFD1ComandaECFImprimeVia: " + std::to_string(Via));
    std::string texto;
    for (const std::string& linha : ImagemComprovante) {
        // Each line ends in CRLF, so lines "a" and "b" give "a\r\nb\r\n".
        texto += linha + "\r\n";
    }
    AdicionarLinhaImpressao(texto);
    RetornoECF = 1;
}

void TdmTEF::PdvTEFDDepoisConfirmarTransacoes(TPdvTEFDRespostasPendentes& RespostasPendentes) {
    // Told before anything is printed: a receipt that fails does not undo a confirmation.
    for (const auto& item : RespostasPendentes) {
        const TPdvTEFResp& resp = *item;
        if (FRecuperando) {
            FRecuperadas.push_back({true, resp.Rede, resp.NSU, resp.CodigoAutorizacaoTransacao});
        } else if (OnVendaConfirmada) {
            try {
                OnVendaConfirmada(
                    TRetornoTef{true, {}, resp.Rede, resp.NSU, resp.CodigoAutorizacaoTransacao});
            } catch (const std::exception& e) {
                GravarLogSemFalha(std::string("Erro: ") + e.what());
            }
        }
    }
    // With several responses, FRetornoTef ends with the last one's values.
    for (const auto& item : RespostasPendentes) {
        const TPdvTEFResp& resp = *item;
        FRetornoTef.Status = true;
        FRetornoTef.NSU = resp.NSU;
        FRetornoTef.cAut = resp.CodigoAutorizacaoTransacao;
        FRetornoTef.Rede = resp.Rede;

        AdicionarLinhaLog("Confirmado: " + resp.Header() + " ID: " + std::to_string(resp.ID()));
        AdicionarLinhaLog("- Rede: " + resp.Rede + ", NSU: " + resp.NSU);
        AdicionarLinhaLog(std::string("- É Débito: ") + (resp.Debito ? "-1" : "0") +
                          ", É Crédito: " + (resp.Credito ? "-1" : "0") +
                          ", Valor: " + platform::FormatFloat("###,###,##0.00", resp.ValorTotal));

        AdicionarLinhaLog("IMPRIMINDO...");
        // This reconfigures the printer and throws when no port is set. Status is already true at
        // that point, so the approval still stands.
        AtivarPosPrinter();
        if (PdvPosPrinter.Ativo()) {
            PdvPosPrinter.Buffer().Assign(resp.ImagemComprovante1aVia);
            PdvPosPrinter.Imprimir("", false, true, true, 1);
        } else {
            AdicionarLinhaLog("EITA, POS PRINTAR NAO ESTA ATIVO!");
        }
    }
}

void TdmTEF::PdvTEFDDepoisCancelarTransacoes(TPdvTEFDRespostasPendentes& RespostasPendentes) {
    for (const auto& item : RespostasPendentes) {
        // Undos are collected only during initialisation; during a sale they are only logged.
        if (FRecuperando) {
            FRecuperadas.push_back(
                {false, item->Rede, item->NSU, item->CodigoAutorizacaoTransacao});
        }
        AdicionarLinhaLog("Cancelada: " + item->Header() + " ID: " + std::to_string(item->ID()));
        AdicionarLinhaLog("- Rede: " + item->Rede + ", NSU: " + item->NSU);
    }
}

void TdmTEF::Imprimir() {
    PdvPosPrinter.Buffer().Assign(FImpressao);
    PdvPosPrinter.Imprimir("", false, true, true, 1);
}

void TdmTEF::TestarPosPrinter() {
    try {
        const int normal = PdvPosPrinter.ColunasFonteNormal();
        const int expandida = PdvPosPrinter.ColunasFonteExpandida();
        const int condensada = PdvPosPrinter.ColunasFonteCondensada();
        // The lines are built before the active check, so the column counts are read even when
        // printing then fails.
        const std::vector<std::string> linhas = {
            "</zera>",
            "</linha_dupla>",
            "FONTE NORMAL: " + std::to_string(normal) + " Colunas",
            Regua(normal),
            "<e>EXPANDIDO: " + std::to_string(expandida) + " Colunas",
            Regua(expandida),
            "</e><c>CONDENSADO: " + std::to_string(condensada) + " Colunas",
            Regua(condensada),
            "</c><n>FONTE NEGRITO</N>",
            "<in>FONTE INVERTIDA</in>",
            "<S>FONTE SUBLINHADA</s>",
            "<i>FONTE ITALICO</i>",
            "FONTE NORMAL",
            "",
            "TESTE DE ACENTOS. ÁÉÍÓÚáéíóú",
            "",
            "</corte_total>",
        };
        // This throw leads to the same report as any other printing error below.
        if (!PdvPosPrinter.Ativo()) {
            throw std::runtime_error("Impressora não encontrada ou desativada.");
        }
        std::string texto;
        for (const std::string& linha : linhas) {
            // The lines are joined with CRLF, with none after the last.
            texto += (texto.empty() ? "" : "\r\n") + linha;
        }
        PdvPosPrinter.Imprimir(texto);
        PdvPosPrinter.CortarPapel(false);
    } catch (const std::exception& e) {
        const std::string mensagem = std::string("Falha ao ativar a Impressora\r\n") + e.what();
        // With no handler bound, the message goes to the application log instead.
        if (OnErroImpressora) {
            OnErroImpressora(mensagem);
        } else {
            GravarLogSemFalha(mensagem);
        }
    }
}
