#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Currency.h"
#include "core/StartupPaths.h"
#include "core/TFormaPagamento.h"
#include "core/TRetornoTef.h"
#include "posprinter/TPdvPosPrinter.h"
#include "tef/DiarioPagamentos.h"
#include "tef/TPdvTEFD.h"

// The state of the sale that the data module plays towards the TEF component, which expects a
// fiscal printer on the other side.
enum TStatusVenda {
    stsLivre,
    stsIniciada,
    stsEmPagamento,
    stsCancelada,
    stsAguardandoTEF,
    stsOperacaoTEF,
    stsFinalizada
};

// The TEF data module: the TEF component and the receipt printer put together for one payment.
// It configures both from Korvel.ini, answers every event of the component (playing the fiscal
// printer in software), prints the first copy of the receipt once the transaction is confirmed
// and fills FRetornoTef for the payment service. One thread at a time uses it, except for
// Interromper.
class TdmTEF {
  public:
    // Binds the component's events and gives the printer its design values. The module reads
    // Korvel.ini at `caminhos.korvelIni`, and writes its TEF log and its backup folder "TEF" in
    // `caminhos.pastaSistema`.
    explicit TdmTEF(core::ProgramPaths caminhos);
    ~TdmTEF();
    TdmTEF(const TdmTEF&) = delete;
    TdmTEF& operator=(const TdmTEF&) = delete;

    // Configures the printer and the component from Korvel.ini and initialises the TEF Dial
    // gateway (recovering what an earlier payment left pending). Never throws: an error goes to
    // the application log and gives false. `Memo` receives the module's log lines (may be null)
    // and must outlive every call until the next ConfigurarTEF.
    bool ConfigurarTEF(std::vector<std::string>* Memo);
    // An activity check of the gateway program; false (the reason in the log list) when it failed.
    bool TestarTEF();
    // One card sale of `Valor` for document `COO`; `TipoPagamento` is not used. True when it was
    // approved and its receipts processed. Never throws.
    bool ProcessarPagamento(const std::string& COO, TFormaPagamento TipoPagamento, Currency Valor);

    // Ends the waits of the payment in progress at their next poll, and of every later one of
    // this module: the program is ending. Safe from any thread.
    void Interromper() {
        FInterrompido = true;
        PdvTEFD.Despertar();
    }
    bool Interrompido() const { return FInterrompido; }

    // Prints the test page on the active printer and cuts; a failure is reported through
    // OnErroImpressora as "Falha ao ativar a Impressora\r\n" + the reason.
    void TestarPosPrinter();
    // Prints FImpressao (tags decoded, code page converted, one copy).
    void Imprimir();

    TStatusVenda StatusVenda() const { return FStatusVenda; }

    // After ProcessarPagamento: the card was approved but the gateway program never acknowledged
    // its confirmation (FRetornoTef then holds Rede, NSU and cAut with Status false); the backup
    // copy stays and the next initialisation confirms it.
    bool ConfirmacaoPendente() const { return FConfirmacaoPendente; }
    // After ProcessarPagamento: why it failed, when the caller must be told more than that the
    // payment was not processed (an approval the system undid); empty otherwise.
    const std::string& MensagemFalha() const { return FMensagemFalha; }

    // The sale of ProcessarPagamento was approved (Rede, NSU and cAut filled); its confirmation
    // comes next. A handler that throws does not stop the sale.
    std::function<void(const TRetornoTef& aprovada)> OnVendaAprovada;
    // The gateway program acknowledged the confirmation of that sale (Rede, NSU and cAut
    // filled), before its receipt is printed and its files deleted.
    std::function<void(const TRetornoTef& confirmada)> OnVendaConfirmada;
    // After ConfigurarTEF: what its initialisation's recovery confirmed or undid (transactions
    // earlier payments left).
    const std::vector<tef::TransacaoRecuperada>& TransacoesRecuperadas() const {
        return FRecuperadas;
    }
    // Whether a backup copy or a record of an approval to undo is still there for a later
    // initialisation to settle.
    bool RestaRecuperar();

    // Where the error of TestarPosPrinter goes (a dialog, in a program with windows); unbound,
    // it goes to the application log.
    std::function<void(const std::string& mensagem)> OnErroImpressora;

    TPdvTEFD PdvTEFD;
    TPdvPosPrinter PdvPosPrinter;

    // The result of the payment in progress, filled in when its confirmation arrives.
    TRetornoTef FRetornoTef;

  private:
    void ConfigurarPosPrinter();
    void AtivarPosPrinter();
    void CancelarVenda();
    void FinalizarVenda();
    void AdicionarLinhaLog(const std::string& S);
    void AdicionarLinhaImpressao(const std::string& ALinha);
    void PularLinhasECortar();
    // A value of Korvel.ini; empty when the file or the key is missing.
    std::string LerKorvel(const std::string& secao, const std::string& chave) const;

    // Event handlers of PdvTEFD.
    void PdvTEFDAguardaResp(const std::string& Arquivo, int SegundosTimeOut, bool& Interromper);
    void PdvTEFDExibeMsg(TPdvTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                         int& AModalResult);
    void PdvTEFDExibeQRCode(const std::string& Dados);
    void PdvTEFDBloqueiaMouseTeclado(bool Bloqueia, bool& Tratado);
    void PdvTEFDComandaECF(TPdvTEFDOperacaoECF Operacao, TPdvTEFDResp& Resp, int& RetornoECF);
    void PdvTEFDComandaECFSubtotaliza(double DescAcre, int& RetornoECF);
    void PdvTEFDComandaECFPagamento(const std::string& IndiceECF, double Valor, int& RetornoECF);
    void PdvTEFDComandaECFAbreVinculado(const std::string& COO, const std::string& IndiceECF,
                                        double Valor, int& RetornoECF);
    void PdvTEFDComandaECFImprimeVia(TPdvTEFDTipoRelatorio TipoRelatorio, int Via,
                                     const std::vector<std::string>& ImagemComprovante,
                                     int& RetornoECF);
    void PdvTEFDInfoECF(TPdvTEFDInfoECF Operacao, std::string& RetornoECF);
    void PdvTEFDAntesFinalizarRequisicao(TPdvTEFDReq& Req);
    void PdvTEFDDepoisConfirmarTransacoes(TPdvTEFDRespostasPendentes& RespostasPendentes);
    void PdvTEFDDepoisCancelarTransacoes(TPdvTEFDRespostasPendentes& RespostasPendentes);
    void PdvTEFDGravarLog(TPdvTEFDTipo GP, const std::string& ALogLine, bool& Tratado);

    const core::ProgramPaths FCaminhos;
    TStatusVenda FStatusVenda = stsLivre;
    Currency FValor;
    std::vector<std::string>* FMemo = nullptr;
    std::vector<std::string> FImpressao;
    double FTempoDeEspera = 0;
    bool FCanceladoPeloOperador = false;
    std::atomic<bool> FInterrompido{false};
    bool FConfirmacaoPendente = false;
    std::string FMensagemFalha;
    // ConfigurarTEF is initialising the component: confirmations and undos are its recovery's.
    bool FRecuperando = false;
    std::vector<tef::TransacaoRecuperada> FRecuperadas;
};
