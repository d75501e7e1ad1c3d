#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FolderWatch.h"
#include "tef/TDateTime.h"
#include "tef/TPdvTEFDReq.h"
#include "tef/TPdvTEFDResp.h"
#include "tef/TPdvTEFDTipos.h"
#include "tef/Tentativas.h"

class TPdvTEFD;
class TPdvTEFArquivo;

// The base of every TEF gateway: its life cycle and the exchange of one request at a time with
// the gateway program through four files (a temporary request moved to the request name, a
// status file acknowledging it, a response file). Waits are polls of EsperaSleep milliseconds on
// the owner; deadlines run on the monotonic clock, so a change of the wall clock neither ends a
// wait early nor stretches it.
class TPdvTEFDClass {
  public:
    // Throws EPdvTEFDErro "TPdvTEFDClass deve ser criado por TPdvTEFD" without an owner.
    explicit TPdvTEFDClass(TPdvTEFD* AOwner);
    virtual ~TPdvTEFDClass();
    TPdvTEFDClass(const TPdvTEFDClass&) = delete;
    TPdvTEFDClass& operator=(const TPdvTEFDClass&) = delete;

    // The component name: it begins every log line and names the gateway in messages.
    std::string Name;
    TPdvTEFDTipo Tipo() const { return FTipo; }
    TPdvTEFD& Owner() const { return FOwner; }

    // File names and the gateway program; each setter stores the trimmed text.
    const std::string& ArqTemp() const { return FArqTemp; }
    void SetArqTemp(const std::string& valor);
    const std::string& ArqReq() const { return FArqReq; }
    void SetArqReq(const std::string& valor);
    const std::string& ArqSTS() const { return FArqSTS; }
    void SetArqSTS(const std::string& valor);
    const std::string& ArqResp() const { return FArqResp; }
    void SetArqResp(const std::string& valor);
    const std::string& GPExeName() const { return FGPExeName; }
    void SetGPExeName(const std::string& valor);
    // This gateway's log file; empty: no file log.
    const std::string& ArqLOG() const { return FArqLOG; }
    void SetArqLOG(const std::string& valor);

    int EsperaSTS = 7;  // seconds allowed for the status file
    // Seconds allowed for a response file; 0: as long as it takes.
    int EsperaResposta = 0;
    // Seconds a response file that looks half-written may stay unchanged before it is judged as
    // it stands (a gateway program that died while writing it, or one that writes garbage).
    int EsperaArquivoIncompleto = 10;
    bool AutoAtivarGP = true;
    bool LogDebug = false;    // also log the whole text of every request and response
    bool Habilitado = false;  // set by the component once the gateway was initialised

    int NumVias() const { return FNumVias; }
    virtual void SetNumVias(int valor);

    // Assigning true initialises, false de-initialises.
    bool Inicializado() const { return FInicializado; }
    void SetInicializado(bool valor);

    TPdvTEFDReq& Req() const { return *FReq; }
    TPdvTEFDResp& Resp() const { return *FResp; }
    // True only while the status or the response file is being waited for.
    bool AguardandoResposta() const { return FAguardandoResposta; }

    // Begins a request: checks (no wait in progress, initialised), runs the activity check for
    // any header but "ATV", deletes the four exchange files (a file that cannot be deleted stops
    // the request before anything is written), numbers the request (AID when above 0, otherwise
    // the counter plus one) and writes its header and ID to ArqTemp.
    virtual void IniciarRequisicao(const std::string& AHeader, int AID = 0);
    // Adds identification fields; the file-exchange gateways add none.
    virtual void AdicionarIdentificacao() {}
    // Completes the request with its trailer, hands it over (flushed, then renamed to ArqReq)
    // and waits up to EsperaSTS seconds for the matching status file.
    virtual void FinalizarRequisicao();
    // The response read belongs to the request: same header and ID, and its trailer.
    virtual bool VerificarRespostaRequisicao();
    // Waits, without a time limit, for the matching response file and reads it into Resp. A file
    // of another request is logged, deleted and waited for again; a file still being written
    // (no trailer yet, nothing in it contradicting the request) is read again later, never
    // deleted.
    virtual void LerRespostaRequisicao();
    virtual void FinalizarResposta(bool ApagarArqResp);
    virtual void VerificarIniciouRequisicao();

    // Clears stale request and status files, drops a leftover response of status FF or 101,
    // recovers pending transactions (VerificarTransacoesPendentesClass) and runs VerificaAtivo.
    virtual void Inicializar();
    virtual void DesInicializar();
    void VerificaInicializado() const;

    // Starts the gateway program (no shell: the path is the program itself), waits 2 seconds and
    // gives the focus back to the application.
    virtual void AtivarGP();
    // ATV; when the program does not answer and AutoAtivarGP is set, tells the operator, starts
    // it and checks once more. A wait the host interrupted is passed on as it is.
    virtual void VerificaAtivo();
    // The activity check: a request "ATV" that is only acknowledged.
    virtual void ATV();

    // The name of the gateway's class, as messages name it ("TPdvTEFDDial").
    virtual std::string ClassName() const { return "TPdvTEFDClass"; }

    // ---- Operations. Every one but ATV, CNF and NCN reads and processes a response.

    virtual bool ADM();
    // A sale: the payment checks, the request, then ProcessarRespostaPagamento.
    virtual bool CRT(double Valor, const std::string& IndiceFPG_ECF,
                     const std::string& DocumentoVinculado, int Moeda);
    virtual bool CHQ(double Valor, const std::string& IndiceFPG_ECF,
                     const std::string& DocumentoVinculado, const std::string& CMC7,
                     char TipoPessoa, const std::string& DocumentoPessoa, tef::TDateTime DataCheque,
                     const std::string& Banco, const std::string& Agencia,
                     const std::string& AgenciaDC, const std::string& Conta,
                     const std::string& ContaDC, const std::string& Cheque,
                     const std::string& ChequeDC, const std::string& Compensacao);
    virtual bool CDP(const std::string& EntidadeCliente, std::string& Resposta);
    virtual bool PRE(double Valor, const std::string& DocumentoVinculado, int Moeda);
    // The undo of the transaction in Resp, and of one given by its fields; acknowledged only,
    // then the operator is told ("Última Transação TEF foi cancelada").
    virtual void NCN();
    virtual void NCN(const std::string& Rede, const std::string& NSU,
                     const std::string& DocumentoVinculado, double Valor,
                     const std::string& Finalizacao);
    // The confirmation of the transaction in Resp, and of one given by its fields.
    virtual void CNF();
    virtual void CNF(const std::string& Rede, const std::string& NSU,
                     const std::string& DocumentoVinculado, const std::string& Finalizacao);
    // The cancellation of the confirmed transaction in Resp (its fields copied before the
    // request clears Resp), and of one given by its fields; true when approved.
    virtual bool CNC();
    virtual bool CNC(const std::string& Rede, const std::string& NSU,
                     tef::TDateTime DataHoraTransacao, double Valor,
                     const std::string& CodigoAutorizacaoTransacao);
    virtual void ExibirMensagemPinPad(const std::string& MsgPinPad);

    // ---- Judging and processing responses

    // Writes Resp's lines to the first free "Pdv_" + Name + "_NNN.tef" in the owner's PathBackup
    // (flushed, never replacing a file) and sets Resp's ArqBackup; returns the name.
    virtual std::string CopiarResposta();
    // A response that is not a payment: its receipt printed as a report, or its operator text.
    virtual void ProcessarResposta();
    // Reads the payment's response and judges it: an approval gets its backup copy and joins the
    // pending list (its response file stays); a decline is processed and its file deleted.
    virtual bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor);
    // Prints Resp's receipt as a non-fiscal report, then confirms (or undoes) it.
    virtual void ImprimirRelatorio();
    // The checks before a payment (EPdvTEFDErro, before any file is written).
    virtual void VerificarTransacaoPagamento(double Valor);

    // ---- Recovery of transactions an earlier run left pending

    // At initialisation: with aVerificarCupom and the host's sale free, confirms the backed-up
    // payments; otherwise undoes them. An approved response with no backup copy is undone.
    virtual void VerificarTransacoesPendentesClass(bool aVerificarCupom);
    // Confirms every backup copy, raises OnDepoisConfirmarTransacoes with them and asks the
    // operator to reprint.
    virtual void ConfirmarESolicitarImpressaoTransacoesPendentes();
    // Undoes every backup copy and a leftover response file: CNC when confirmed, NCN otherwise;
    // each transaction once.
    virtual void CancelarTransacoesPendentesClass();
    // Before another payment of a multi-card sale: confirms the earlier ones.
    virtual void ConfirmarTransacoesAnteriores();
    // Undoes the approvals kept aside because their response file was about to be deleted
    // unread (see GuardaRespostaSemCopia).
    void DesfazerRegistrosGuardados();

    // A new, empty response of the class that `tipo` produces.
    virtual std::unique_ptr<TPdvTEFDResp> CriarResposta(TPdvTEFDTipo tipo) const;
    // "CRT" or "CHQ".
    static bool TransacaoEPagamento(const std::string& AHeader);

    // "-- dd/mm hh:nn:ss:zzz - " + the line, appended to ArqLOG unless the owner's OnGravarLog
    // took it over. With Traduz, control characters are written as tags ("[CR]", "[LF]").
    void GravaLog(const std::string& AString, bool Traduz = false);
    // The same where nothing may stop what follows: a failing log handler is ignored.
    void GravaLogSemFalha(const std::string& AString) noexcept;

    // Whether `bytes` (an exchange file read while the gateway program may still be writing it)
    // are the beginning of this request's answer: no trailer yet, and neither the header nor the
    // ID read so far (a last line without its line break does not count) contradicts the request.
    bool RespostaIncompleta(std::string_view bytes) const;

  protected:
    // tef::TentaLimitado with this gateway's log.
    tef::Tentativa Tenta(const std::string& oque, const std::function<void()>& passo);

    // How reading a response file or backup copy into Resp went.
    enum class Leitura { Lido, Ausente, Isolado };
    // Reads `arquivo` into Resp. A file that cannot be read back (a field the codec refuses, a
    // file too large) is renamed aside with a log line, never deleted.
    Leitura LeArquivoOuIsola(const std::string& arquivo);

    // The backup copies of this gateway ("Pdv_" + Name + "_NNN.tef"), by name; and the records
    // of approvals to undo that had no backup copy ("Pdv_" + Name + "_NNN.desfazer").
    std::vector<std::string> ListaCopiasSeguranca();
    std::vector<std::string> ListaRegistrosDesfazer();
    // The files of the backup folder with `sufixo` that are ours; anything else with such a name
    // is set aside with a log line and a message.
    std::vector<std::string> ListaDaPastaBackup(const std::string& sufixo);
    // Resp, just read from `arquivo`, names its transaction (network and NSU); otherwise the file
    // is set aside with a log line and a message for a person, and false returned.
    bool IdentificaTransacao(const std::string& arquivo);
    // Something a person must see to: a TEF log line (`prefixo` + `mensagem`) and the message to
    // the operator (the application log); neither may stop what follows.
    void AvisaResponsavel(const std::string& prefixo, const std::string& mensagem) noexcept;
    // The exchange folders are not links another user could have pointed elsewhere.
    void VerificaPastasDeTroca() const;

    // CopiarResposta for a response that must be confirmed or undone; when the copy cannot be
    // written the transaction is undone with NCN and EPdvTEFDErro raised.
    void CopiarRespostaOuDesfazer();

    // Time allowed for the gateway program to come up after it was started.
    static constexpr std::chrono::milliseconds kEsperaAtivacao{2000};

    TPdvTEFD& FOwner;
    TPdvTEFDTipo FTipo = gpNenhum;
    std::unique_ptr<TPdvTEFDReq> FReq;
    std::unique_ptr<TPdvTEFDResp> FResp;
    int FIDSeq = 0;  // the request counter
    bool FAguardandoResposta = false;
    bool FInicializado = false;
    // Reports write a backup copy of their response (always on).
    bool FCopiarResposta = true;

  private:
    // One look's wait for `arquivo`: until its folder changes, the owner is woken, or EsperaSleep
    // milliseconds pass (the longest time between two looks, as where notifications do not come).
    void Espera(const std::string& arquivo);
    // The watch of the folder `pasta`, made on first use and kept, so that a change between two
    // waits (the gateway answering before the wait begins) is not missed.
    platform::FolderWatch& Vigia(const std::string& pasta);
    // One wait for `arquivo`: every EsperaSleep, OnAguardaResp(arquivoEvento, segundos(), ...),
    // until the file is ready, the handler interrupts or `prazo` has passed; then the end is
    // logged and OnAguardaResp raised once more with -1, also when the wait fails.
    void AguardaArquivo(const std::string& passo, const std::string& arquivo,
                        const std::string& arquivoEvento, const std::function<int()>& segundos,
                        std::optional<std::chrono::steady_clock::time_point> prazo,
                        bool& interromper);
    // The file is there and not still being written for this request; one that has looked
    // half-written and unchanged for EsperaArquivoIncompleto seconds counts as ready.
    bool ArquivoPronto(const std::string& arquivo);
    // The half-written file `bytes` has stayed so for EsperaArquivoIncompleto seconds.
    bool IncompletoVencido(const std::string& bytes) const;
    // Reads `arquivo` into Resp; returns the bytes read.
    std::string LeResposta(const std::string& arquivo);

    // What a guard of the response file left for its caller to do.
    enum class Guarda {
        Apagar,      // nothing in it to keep: the caller deletes it
        Retirada,    // kept to be undone, set aside unreadable, or already gone: nothing to delete
                     // (a file there now is a new one, unread)
        NaoGuardada  // an approval that could be kept nowhere: it must stay
    };
    // Called wherever the response file is about to be deleted: an approval in it that no backup
    // copy or record describes (the program stopped before the copy was written, the approval
    // came after the wait for it ended, it answers another request) is kept as a record to undo
    // in the backup folder, or, when that folder cannot take it, renamed aside beside itself.
    Guarda GuardaRespostaSemCopia();
    // Undoes the approval in Resp at once with NCN (a record of it written first, so that an undo
    // that fails now is done by the next initialisation); true when the NCN went through.
    bool DesfazerAprovacao(const std::string& motivo);
    // Writes `conteudo` as the first free record to undo in the backup folder; its name, or empty
    // when it could not be written.
    std::string GravaRegistroDesfazer(const TPdvTEFArquivo& conteudo);
    // An approved response that cannot be read whole: the fields an undo needs, read line by
    // line, written as a record to undo. Empty when it is no approval or they cannot be read.
    std::string SalvaParaDesfazer(const std::string& arquivo);
    // Undoes the transactions of `arquivos` in order (CNC when confirmed, NCN otherwise), each
    // once, and raises OnDepoisCancelarTransacoes with those undone.
    void DesfazerArquivos(const std::vector<std::string>& arquivos);
    // Resp, copied before an exchange clears it.
    std::unique_ptr<TPdvTEFDResp> CopiaDaResposta() const;

    std::string FArqTemp, FArqReq, FArqSTS, FArqResp, FGPExeName, FArqLOG;
    int FNumVias = 2;
    // CancelarTransacoesPendentesClass is running (the host may ask for it again from inside).
    bool FCancelando = false;
    // The half-written file last seen by a wait, and since when it has not changed.
    struct Incompleto {
        std::string bytes;
        std::chrono::steady_clock::time_point desde;
    };
    std::optional<Incompleto> FIncompleto;
    std::map<std::string, std::unique_ptr<platform::FolderWatch>> FVigias;
};
