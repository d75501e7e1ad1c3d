#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tef/TDateTime.h"
#include "tef/TPdvTEFDIdentificacao.h"
#include "tef/TPdvTEFDTipos.h"
#include "tef/TPdvTEFRespostas.h"

class TPdvTEFDClass;
class TPdvTEFDDial;
class TPdvTEFDReq;
class TPdvTEFDResp;

// Events of the component. Arguments passed by reference are answers the handler may set.
using TPdvTEFDExibeMsg = std::function<void(TPdvTEFDOperacaoMensagem Operacao,
                                            const std::string& Mensagem, int& AModalResult)>;
using TPdvTEFDAguardaRespEvent =
    std::function<void(const std::string& Arquivo, int SegundosTimeOut, bool& Interromper)>;
using TPdvTEFDBloqueiaMouseTeclado = std::function<void(bool Bloqueia, bool& Tratado)>;
using TPdvTEFDExecutaAcao = std::function<void(bool& Tratado)>;
using TPdvTEFDAntesFinalizarReq = std::function<void(TPdvTEFDReq& Req)>;
using TPdvTEFDMudaEstadoReq = std::function<void(TPdvTEFDReqEstado EstadoReq)>;
using TPdvTEFDMudaEstadoResp = std::function<void(TPdvTEFDRespEstado EstadoResp)>;
using TPdvTEFDGravarLog =
    std::function<void(TPdvTEFDTipo GP, const std::string& ALogLine, bool& Tratado)>;
using TPdvTEFDExibeQRCode = std::function<void(const std::string& Dados)>;
// Receipt-printer commands. RetornoECF comes in as -1: 1 or more means done, 0 failed, a
// negative value not handled.
using TPdvTEFDComandaECF =
    std::function<void(TPdvTEFDOperacaoECF Operacao, TPdvTEFDResp& Resp, int& RetornoECF)>;
using TPdvTEFDComandaECFSubtotaliza = std::function<void(double DescAcre, int& RetornoECF)>;
using TPdvTEFDComandaECFPagamento =
    std::function<void(const std::string& IndiceECF, double Valor, int& RetornoECF)>;
using TPdvTEFDComandaECFAbreVinculado = std::function<void(
    const std::string& COO, const std::string& IndiceECF, double Valor, int& RetornoECF)>;
using TPdvTEFDComandaECFImprimeVia =
    std::function<void(TPdvTEFDTipoRelatorio TipoRelatorio, int Via,
                       const std::vector<std::string>& ImagemComprovante, int& RetornoECF)>;
// A question about the sale; the answer is text ("L", "25,90").
using TPdvTEFDObterInfoECF = std::function<void(TPdvTEFDInfoECF Operacao, std::string& RetornoECF)>;
using TPdvTEFDProcessarTransacoesPendentes =
    std::function<void(TPdvTEFDRespostasPendentes& RespostasPendentes)>;
using TPdvTEFDAntesCancelarTransacao = std::function<void(TPdvTEFDResp& RespostaPendente)>;

// One payment group: the pending responses of one payment-method index and payment order.
struct TPdvTEFDGrupoRespostasPendentes {
    std::string IndiceFPG_ECF;
    int OrdemPagamento = 0;
    double Total = 0;
};
using TPdvTEFDArrayGrupoRespostasPendentes = std::vector<TPdvTEFDGrupoRespostasPendentes>;

// Deletes a file; nothing for an empty name or a file that is not there. Throws EPdvTEFArquivo
// "Erro ao apagar o arquivo:\r\n" + name when something (a file, a folder) is still there.
void ApagaEVerifica(const std::string& Arquivo);

// The TEF component: the one channel between the gateways and the host. It owns the gateway
// objects (only TEF Dial exists here), the options the gateways read, the pending responses,
// and raises every event towards the host; it never shows, prints or asks anything itself.
class TPdvTEFD {
  public:
    // The modal result of a "yes" answer to an opmYesNo question.
    static constexpr int mrYes = 6;
    // The default of InfoECFAsDouble that marks an answer that is not a number.
    static constexpr int kValorInvalido = -98787158;

    TPdvTEFD();
    ~TPdvTEFD();
    TPdvTEFD(const TPdvTEFD&) = delete;
    TPdvTEFD& operator=(const TPdvTEFD&) = delete;

    std::string Name = "PdvTEFD";

    // ---- Gateways

    // The current gateway. gpPayGo after construction, which has no gateway object here: select
    // gpTefDial before any operation. Selecting a kind without an object throws EPdvTEFDErro.
    TPdvTEFDTipo GPAtual() const { return FGPAtual; }
    void SetGPAtual(TPdvTEFDTipo valor);
    // The current gateway object, or nullptr when the current kind has none.
    TPdvTEFDClass* GatewayAtual() const { return FGatewayAtual; }
    TPdvTEFDDial& TEFDial() const { return *FTEFDial; }
    const std::vector<std::unique_ptr<TPdvTEFDClass>>& TEFList() const { return FTEFList; }

    // ---- Options

    TPdvTEFDIdentificacao& Identificacao() { return FIdentificacao; }
    const TPdvTEFDIdentificacao& Identificacao() const { return FIdentificacao; }

    // Held for gateways that start their program themselves; each gateway has its own.
    bool AutoAtivarGP = true;
    // Register the payment on the host right after an approval; close the sale and print as
    // soon as the balance is paid; several card payments in one sale. Each can change only while
    // nothing is pending ("Existem Respostas Pendentes. Não é possível alterar ...").
    bool AutoEfetuarPagamento() const { return FAutoEfetuarPagamento; }
    void SetAutoEfetuarPagamento(bool valor);
    bool AutoFinalizarCupom() const { return FAutoFinalizarCupom; }
    void SetAutoFinalizarCupom(bool valor);
    bool MultiplosCartoes() const { return FMultiplosCartoes; }
    void SetMultiplosCartoes(bool valor);
    // Limit for MultiplosCartoes (0: none); a negative value is stored as 0.
    int NumeroMaximoCartoes() const { return FNumeroMaximoCartoes; }
    void SetNumeroMaximoCartoes(int valor);

    // Confirm the transactions before their receipts are printed.
    bool ConfirmarAntesDosComprovantes = false;
    // Cheque receipts go to the non-fiscal report.
    bool CHQEmGerencial = false;
    // Show a response's authentication text after its receipts.
    bool ExibirMsgAutenticacao = true;
    // Copied into each approved response.
    bool ImprimirViaClienteReduzida = false;
    // Maximum change allowed over the balance (0: none).
    double TrocoMaximo = 0;
    // Capabilities announced to gateways that ask for them.
    bool SuportaDesconto = true;
    bool SuportaSaque = true;

    // Milliseconds between two looks at a file in every wait: 10 to 500, 250 by default.
    int EsperaSleep() const { return FEsperaSleep; }
    void SetEsperaSleep(int valor);
    // Seconds to wait for a status file (7); NumVias receipt copies (2); ArqLOG the TEF log file
    // (empty: no file). Each passes to the gateways that still hold the previous value.
    int EsperaSTS() const { return FEsperaSTS; }
    void SetEsperaSTS(int valor);
    int NumVias() const { return FNumVias; }
    void SetNumVias(int valor);
    const std::string& ArqLOG() const { return FArqLOG; }
    void SetArqLOG(const std::string& valor);
    // Seconds a standing message stays shown at least before it is replaced.
    int EsperaMinimaMensagemFinal = 5;
    // Seconds during which a confirmation the gateway program has not acknowledged is tried
    // again (activity check, the program started when it does not answer, the CNF), enough for
    // the program to be restarted. What is still unconfirmed then keeps its backup copy for the
    // next initialisation, and OnDepoisConfirmarTransacoes does not receive it.
    int EsperaConfirmacao = 60;

    // Folder of the backup copies of approved responses. Read while empty it becomes the
    // executable's folder + "TEF". Set: trimmed, one trailing separator removed; refused with
    // EPdvTEFDErro while the current gateway is initialised.
    const std::string& PathBackup();
    void SetPathBackup(const std::string& valor);

    // When the last message that must stay visible was shown, per audience; empty when none.
    std::chrono::steady_clock::time_point TempoInicialMensagemOperador{};
    std::chrono::steady_clock::time_point TempoInicialMensagemCliente{};

    // ---- Run-time state

    TPdvTEFDRespostasPendentes& RespostasPendentes() { return FRespostasPendentes; }
    const TPdvTEFDRespostasPendentes& RespostasPendentes() const { return FRespostasPendentes; }

    // The current gateway's request, response and waiting flag (EPdvTEFDErro without one), and
    // its file names when it is a file-exchange gateway (otherwise empty).
    TPdvTEFDReq& Req() const;
    TPdvTEFDResp& Resp() const;
    bool AguardandoResposta() const;
    std::string ArqReq() const;
    std::string ArqResp() const;
    std::string ArqSTS() const;
    std::string ArqTemp() const;
    std::string GPExeName() const;

    // Set by the gateways; the events are raised only on a change.
    TPdvTEFDReqEstado EstadoReq() const { return FEstadoReq; }
    void SetEstadoReq(TPdvTEFDReqEstado valor);
    TPdvTEFDRespEstado EstadoResp() const { return FEstadoResp; }
    void SetEstadoResp(TPdvTEFDRespEstado valor);

    bool TecladoBloqueado() const { return FTecladoBloqueado; }

    // ---- Events

    TPdvTEFDExibeMsg OnExibeMsg;
    TPdvTEFDAguardaRespEvent OnAguardaResp;
    TPdvTEFDExibeQRCode OnExibeQRCode;
    TPdvTEFDBloqueiaMouseTeclado OnBloqueiaMouseTeclado;
    TPdvTEFDExecutaAcao OnLimpaTeclado;
    TPdvTEFDExecutaAcao OnRestauraFocoAplicacao;
    TPdvTEFDComandaECF OnComandaECF;
    TPdvTEFDComandaECFSubtotaliza OnComandaECFSubtotaliza;
    TPdvTEFDComandaECFPagamento OnComandaECFPagamento;
    TPdvTEFDComandaECFAbreVinculado OnComandaECFAbreVinculado;
    TPdvTEFDComandaECFImprimeVia OnComandaECFImprimeVia;
    TPdvTEFDObterInfoECF OnInfoECF;
    TPdvTEFDAntesFinalizarReq OnAntesFinalizarRequisicao;
    TPdvTEFDProcessarTransacoesPendentes OnDepoisConfirmarTransacoes;
    TPdvTEFDAntesCancelarTransacao OnAntesCancelarTransacao;
    TPdvTEFDProcessarTransacoesPendentes OnDepoisCancelarTransacoes;
    TPdvTEFDMudaEstadoReq OnMudaEstadoReq;
    TPdvTEFDMudaEstadoResp OnMudaEstadoResp;
    TPdvTEFDGravarLog OnGravarLog;

    // ---- Life cycle. GP gpNenhum: the current gateway for Inicializado, every enabled gateway
    // for the others.

    // Checks the events the component cannot work without, creates PathBackup, then initialises
    // the gateway (stale files, recovery of what an earlier run left pending, activity check)
    // and enables it. A gateway whose initialisation fails is de-initialised and the error
    // passed on; with gpNenhum the messages of every failing gateway are joined.
    void Inicializar(TPdvTEFDTipo GP = gpNenhum);
    void DesInicializar(TPdvTEFDTipo GP = gpNenhum);
    bool Inicializado(TPdvTEFDTipo GP = gpNenhum);
    void AtivarGP(TPdvTEFDTipo GP = gpNenhum);

    // ---- Transactions, delegated to the current gateway

    // The activity check.
    void ATV(TPdvTEFDTipo GP = gpNenhum);
    // An administrative transaction; true when approved.
    bool ADM(TPdvTEFDTipo GP = gpNenhum);
    // A card sale of `Valor`; true when approved. The approval stays pending (response file,
    // backup copy, RespostasPendentes) until ImprimirTransacoesPendentes or the recovery ends it.
    bool CRT(double Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", int Moeda = 0);
    bool CHQ(double Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", const std::string& CMC7 = "",
             char TipoPessoa = ' ', const std::string& DocumentoPessoa = "",
             tef::TDateTime DataCheque = 0, const std::string& Banco = "",
             const std::string& Agencia = "", const std::string& AgenciaDC = "",
             const std::string& Conta = "", const std::string& ContaDC = "",
             const std::string& Cheque = "", const std::string& ChequeDC = "",
             const std::string& Compensacao = "");
    // Confirms one transaction.
    void CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
             const std::string& DocumentoVinculado = "");
    // Undoes one transaction that was not confirmed, and tells the operator.
    void NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
             double Valor = 0, const std::string& DocumentoVinculado = "");
    // Cancels a confirmed transaction; true when the cancellation was approved.
    bool CNC(const std::string& Rede, const std::string& NSU, tef::TDateTime DataHoraTransacao,
             double Valor, const std::string& CodigoAutorizacaoTransacao = "");
    bool PRE(double Valor, const std::string& DocumentoVinculado = "", int Moeda = 0);
    // A customer-data query: `Resposta` is cleared, then receives the document read.
    bool CDP(const std::string& EntidadeCliente, std::string& Resposta);
    void ExibirMensagemPinPad(const std::string& MsgPinPad);

    // ---- Pending responses

    // Sends CNF for every unconfirmed pending response; with ApagarRespostasPendentes also
    // deletes their files (only those confirmed) and empties the list. Raises
    // OnDepoisConfirmarTransacoes with the list.
    void ConfirmarTransacoesPendentes(bool ApagarRespostasPendentes = true);
    // Undoes what is pending in every enabled gateway; the list is empty afterwards.
    void CancelarTransacoesPendentes();
    // Deletes the files of every confirmed pending response and empties the list; an approval
    // not yet confirmed keeps its files for the recovery.
    void ApagarRespostasPendentes();
    // The payment groups of the pending list, ordered by OrdemPagamento.
    void AgruparRespostasPendentes(TPdvTEFDArrayGrupoRespostasPendentes& Grupo);
    // Prints the receipts of every pending response and finishes the transactions (confirmed
    // and files deleted, or undone).
    void ImprimirTransacoesPendentes();
    // Brings the host's sale from selling or payment to closed, registering the TEF payments.
    void FinalizarCupom(bool DesbloquearMouseTecladoNoTermino = true);

    // Frees the host's printer before receipts: an open linked receipt or report is closed, an
    // open sale kept, closed (FinalizarCupom) or cancelled; EPdvTEFDECF "ECF não está LIVRE"
    // when the sale is still not free.
    enum class VendaAberta { Manter, Finalizar, Cancelar };
    void LiberarECF(VendaAberta venda);

    // ---- Host interface (each raises its event and returns or checks its answer)

    // Shows a message through OnExibeMsg and returns the answer (0 when none; 6 is yes). Waits
    // first until the audience's previous standing message has been shown long enough; unlocks
    // keyboard and mouse around opmOK and opmYesNo. With ManterTempoMinimo the message counts as
    // standing from now on.
    int DoExibeMsg(TPdvTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                   bool ManterTempoMinimo = false);
    void DoExibeQRCode(const std::string& Dados);
    // Receipt-printer commands: the answer when 1 or more, otherwise EPdvTEFDECF.
    int ComandarECF(TPdvTEFDOperacaoECF Operacao);
    int ECFSubtotaliza(double DescAcres);
    int ECFPagamento(const std::string& Indice, double Valor);
    int ECFAbreVinculado(const std::string& COO, const std::string& Indice, double Valor);
    int ECFImprimeVia(TPdvTEFDTipoRelatorio TipoRelatorio, int Via,
                      const std::vector<std::string>& ImagemComprovante);
    // The host's answer, asked until it is not empty; a failing handler leads to the question
    // "Impressora não responde." (only yes asks again).
    std::string InfoECFAsString(TPdvTEFDInfoECF Operacao);
    // The answer as an amount ("12,50" or "12.50"), rounded to cents; DefaultValue when it is
    // empty or not a number. kValorInvalido as the result raises EPdvTEFDErro.
    double InfoECFAsDouble(TPdvTEFDInfoECF Operacao, int DefaultValue = 0);
    // The state letter of the sale: "C", "G", "L", "N", "O", "P", "R" or "V".
    char EstadoECF();

    // Locks or unlocks keyboard and mouse: OnBloqueiaMouseTeclado, then, unless the handler took
    // it over, the platform's input lock (which does nothing here).
    void BloquearMouseTeclado(bool Bloqueia);
    void LimparTeclado();
    // Gives the focus back to the application: OnRestauraFocoAplicacao (this library has no
    // window of its own to raise).
    void RestaurarFocoAplicacao();
    // Waits, polling every EsperaSleep, until EsperaMinimaMensagemFinal seconds have passed
    // since `TempoInicial` (on the monotonic clock).
    void AguardarTempoMinimoDeExibicao(std::chrono::steady_clock::time_point TempoInicial);

    // A TEF log line through the current gateway (OnGravarLog, then its ArqLOG).
    void GravaLog(const std::string& ALogLine);
    // The same, for paths that must go on whatever happens: a failing log handler is ignored.
    void GravaLogSemFalha(const std::string& ALogLine) noexcept;

  private:
    std::string NomeGP() const;
    TPdvTEFDClass& Gateway() const;
    void SelecionaSeDado(TPdvTEFDTipo GP);
    // Checks the answer of a command event: logs and raises the text of its column when it is
    // not 1 or more.
    int VerificaRetornoECF(int retorno, const std::string& naoTratado, const std::string& erro);
    // ConfirmarTransacoesPendentes; `confirmou` is set, before OnDepoisConfirmarTransacoes is
    // raised, to whether a response of the list is confirmed.
    void ConfirmaPendentes(bool ApagarRespostasPendentes, bool& confirmou);
    // Waits until `ate`, polling OnAguardaResp; true when the host ended the wait.
    bool PausaInterrompida(std::chrono::steady_clock::time_point ate);
    // One printing pass of ImprimirTransacoesPendentes.
    struct EstadoImpressao;
    void ImprimirPassada(EstadoImpressao& estado,
                         const TPdvTEFDArrayGrupoRespostasPendentes& grupos);
    void ImprimirUmaResposta(EstadoImpressao& estado, int J, TPdvTEFDTipoRelatorio tipo,
                             const std::function<void(TPdvTEFDResp&, int NVias)>& abrir);
    int NViasDe(const TPdvTEFDResp& resp) const;
    void RemoverMensagens();

    TPdvTEFDIdentificacao FIdentificacao;
    std::vector<std::unique_ptr<TPdvTEFDClass>> FTEFList;
    TPdvTEFDDial* FTEFDial = nullptr;
    TPdvTEFDClass* FGatewayAtual = nullptr;
    TPdvTEFDTipo FGPAtual = gpPayGo;
    bool FAutoEfetuarPagamento = false;
    bool FAutoFinalizarCupom = true;
    bool FMultiplosCartoes = false;
    int FNumeroMaximoCartoes = 0;
    int FEsperaSleep = 250;
    int FEsperaSTS = 7;
    int FNumVias = 2;
    std::string FArqLOG;
    std::string FPathBackup;
    TPdvTEFDRespostasPendentes FRespostasPendentes;
    TPdvTEFDReqEstado FEstadoReq = reqNenhum;
    TPdvTEFDRespEstado FEstadoResp = respNenhum;
    bool FTecladoBloqueado = false;
};

// The response at `indice` of a pending list as the gateways keep it (a TPdvTEFDResp).
TPdvTEFDResp& RespostaPendente(const TPdvTEFRespostas& lista, int indice);
