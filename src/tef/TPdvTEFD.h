#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

    TPdvTEFD();
    ~TPdvTEFD();
    TPdvTEFD(const TPdvTEFD&) = delete;
    TPdvTEFD& operator=(const TPdvTEFD&) = delete;

    std::string Name = "PdvTEFD";

    // The current gateway. gpPayGo after construction, which has no gateway object here: select
    // gpTefDial before any operation. Selecting a kind without an object throws EPdvTEFDErro.
    TPdvTEFDTipo GPAtual() const { return FGPAtual; }
    void SetGPAtual(TPdvTEFDTipo valor);
    // The current gateway object, or nullptr when the current kind has none.
    TPdvTEFDClass* GatewayAtual() const { return FGatewayAtual; }
    TPdvTEFDDial& TEFDial() const { return *FTEFDial; }
    const std::vector<std::unique_ptr<TPdvTEFDClass>>& TEFList() const { return FTEFList; }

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
    // Several card payments in one sale; can change only while nothing is pending.
    bool MultiplosCartoes() const { return FMultiplosCartoes; }
    void SetMultiplosCartoes(bool valor);

    bool ConfirmarAntesDosComprovantes = false;
    // Seconds a standing message stays shown at least before it is replaced.
    int EsperaMinimaMensagemFinal = 5;
    // When the last message that must stay visible was shown, per audience; empty when none.
    std::chrono::steady_clock::time_point TempoInicialMensagemOperador{};
    std::chrono::steady_clock::time_point TempoInicialMensagemCliente{};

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

    TPdvTEFDExibeMsg OnExibeMsg;
    TPdvTEFDAguardaRespEvent OnAguardaResp;
    TPdvTEFDBloqueiaMouseTeclado OnBloqueiaMouseTeclado;
    TPdvTEFDExecutaAcao OnLimpaTeclado;
    TPdvTEFDExecutaAcao OnRestauraFocoAplicacao;
    TPdvTEFDAntesFinalizarReq OnAntesFinalizarRequisicao;
    TPdvTEFDMudaEstadoReq OnMudaEstadoReq;
    TPdvTEFDMudaEstadoResp OnMudaEstadoResp;
    TPdvTEFDGravarLog OnGravarLog;

    // Shows a message through OnExibeMsg and returns the answer (0 when none; 6 is yes). Waits
    // first until the audience's previous standing message has been shown long enough; unlocks
    // keyboard and mouse around opmOK and opmYesNo. With ManterTempoMinimo the message counts as
    // standing from now on.
    int DoExibeMsg(TPdvTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                   bool ManterTempoMinimo = false);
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

  private:
    std::string NomeGP() const;

    std::vector<std::unique_ptr<TPdvTEFDClass>> FTEFList;
    TPdvTEFDDial* FTEFDial = nullptr;
    TPdvTEFDClass* FGatewayAtual = nullptr;
    TPdvTEFDTipo FGPAtual = gpPayGo;
    int FEsperaSleep = 250;
    int FEsperaSTS = 7;
    int FNumVias = 2;
    std::string FArqLOG;
    bool FMultiplosCartoes = false;
    TPdvTEFDRespostasPendentes FRespostasPendentes;
    TPdvTEFDReqEstado FEstadoReq = reqNenhum;
    TPdvTEFDRespEstado FEstadoResp = respNenhum;
    bool FTecladoBloqueado = false;
};
