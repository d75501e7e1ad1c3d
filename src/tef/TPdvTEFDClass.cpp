// A gateway of the TEF component (TPdvTEFDClass), split by subject over three files:
// - this one: the file exchange with the gateway program (request, status and response files,
//   the waits for them), its activity check and its initialisation;
// - TPdvTEFDClassOperacoes.cpp: the operations and how their responses are judged;
// - TPdvTEFDClassRecuperacao.cpp: the recovery of what an earlier run left pending.

#include "tef/TPdvTEFDClass.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <optional>
#include <thread>

#include "core/AsciiText.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProgramTrust.h"
#include "tef/CamposTEF.h"
#include "tef/CopiaSeguranca.h"
#include "tef/EPdvTEF.h"
#include "tef/LogTEF.h"
#include "tef/TPdvTEFD.h"

namespace campo = tef::campo;

namespace {

using Relogio = std::chrono::steady_clock;

// Returns the whole seconds between the two points, truncated, in either order, so it serves both
// as a countdown to a deadline and as time elapsed since a start.
int SegundosEntre(Relogio::time_point a, Relogio::time_point b) {
    const auto diferenca = std::chrono::duration_cast<std::chrono::seconds>(a > b ? a - b : b - a);
    return static_cast<int>(diferenca.count());
}

// Local wall-clock time as seconds since midnight, from 0 up to 86399; for example 14:05:30 gives
// (14*60+5)*60+30 = 50730.
int SegundosDesdeMeiaNoite() {
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    localtime_r(&agora, &local);
    return (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
}

// The highest request number this program has used, whatever component used it: every payment
// makes its component anew, and a gateway program may take a repeated number for a request it
// has answered already.
std::atomic<int> gUltimoID{0};

// Raises gUltimoID to `id` and never lowers it: on a failed exchange `ultimo` is reloaded, so the
// loop ends once the stored value is already `id` or more, even when another thread raised it
// meanwhile.
void AnotaID(int id) {
    int ultimo = gUltimoID.load();
    while (id > ultimo && !gUltimoID.compare_exchange_weak(ultimo, id)) {
    }
}

// Deletion whose failure does not matter here.
void Apaga(const std::string& arquivo) {
    // An empty name is skipped, and the result of the removal is not checked.
    if (!arquivo.empty()) {
        platform::RemoveFile(arquivo);
    }
}

}  // namespace

// A null owner throws before any member is used, because FOwner is a reference. FIDSeq starts at
// the larger of the seconds since midnight and the highest ID already used; IniciarRequisicao adds
// 1 before use, so with 36500 from either source the first request gets 36501.
TPdvTEFDClass::TPdvTEFDClass(TPdvTEFD* AOwner)
    : FOwner(AOwner != nullptr ? *AOwner
                               : throw EPdvTEFDErro("TPdvTEFDClass deve ser criado por TPdvTEFD")),
      FReq(std::make_unique<TPdvTEFDReq>()),
      FResp(std::make_unique<TPdvTEFDResp>()),
      FIDSeq(std::max(SegundosDesdeMeiaNoite(), gUltimoID.load())) {
    // Both states are reset on the owner, which raises OnMudaEstadoReq and OnMudaEstadoResp only
    // if a state actually changes.
    FOwner.SetEstadoReq(reqNenhum);
    FOwner.SetEstadoResp(respNenhum);
}

TPdvTEFDClass::~TPdvTEFDClass() = default;

// Every exchange-file name is trimmed, so surrounding blanks never become part of a path that is
// compared with or deleted later.
void TPdvTEFDClass::SetArqTemp(const std::string& valor) {
    FArqTemp = tef::Trim(valor);
}
void TPdvTEFDClass::SetArqReq(const std::string& valor) {
    FArqReq = tef::Trim(valor);
}
void TPdvTEFDClass::SetArqSTS(const std::string& valor) {
    FArqSTS = tef::Trim(valor);
}
void TPdvTEFDClass::SetArqResp(const std::string& valor) {
    FArqResp = tef::Trim(valor);
}
void TPdvTEFDClass::SetGPExeName(const std::string& valor) {
    FGPExeName = tef::Trim(valor);
}
void TPdvTEFDClass::SetArqLOG(const std::string& valor) {
    FArqLOG = tef::Trim(valor);
}

// Stored as given, with no range check.
void TPdvTEFDClass::SetNumVias(int valor) {
    FNumVias = valor;
}

// Setting true runs the whole initialisation and may throw; setting false only clears the flag.
void TPdvTEFDClass::SetInicializado(bool valor) {
    if (valor) {
        Inicializar();
    } else {
        DesInicializar();
    }
}

// Only CRT and CHQ count as payments; IniciarRequisicao confirms earlier transactions for these
// alone when MultiplosCartoes is on.
bool TPdvTEFDClass::TransacaoEPagamento(const std::string& AHeader) {
    return AHeader == "CRT" || AHeader == "CHQ";
}

// gpNenhum gets the plain response and any real gateway kind gets the text-file response.
// VerificarRespostaRequisicao checks header, ID and trailer only for the text-file kind.
std::unique_ptr<TPdvTEFDResp> TPdvTEFDClass::CriarResposta(TPdvTEFDTipo tipo) const {
    std::unique_ptr<TPdvTEFDResp> resp;
    if (tipo == gpNenhum) {
        resp = std::make_unique<TPdvTEFDResp>();
    } else {
        resp = std::make_unique<TPdvTEFDRespTXT>();
    }
    resp->TipoGP = tipo;
    return resp;
}

// The handler can set `tratado` to keep the line out of the file; an empty FArqLOG means no file
// at all. The line is reported under the owner's current gateway kind.
void TPdvTEFDClass::GravaLog(const std::string& AString, bool Traduz) {
    const std::string linha = Traduz ? tef::TraduzLinhaLog(AString) : AString;
    bool tratado = false;
    if (FOwner.OnGravarLog) {
        FOwner.OnGravarLog(FOwner.GPAtual(), linha, tratado);
    }
    if (!tratado && !FArqLOG.empty()) {
        tef::AnexaLinhaLog(FArqLOG, linha);
    }
}

// One folder watch per folder, created on first use and then kept in FVigias for later waits.
platform::FolderWatch& TPdvTEFDClass::Vigia(const std::string& pasta) {
    auto& vigia = FVigias[pasta];
    if (!vigia) {
        vigia = std::make_unique<platform::FolderWatch>(pasta);
    }
    return *vigia;
}

// Logs the prefix with the message, then shows only the message. Any failure of the display is
// swallowed, so this function can sit on paths that must not throw.
void TPdvTEFDClass::AvisaResponsavel(const std::string& prefixo,
                                     const std::string& mensagem) noexcept {
    GravaLogSemFalha(prefixo + mensagem);
    try {
        FOwner.DoExibeMsg(opmOK, mensagem);
    } catch (...) {
    }
}

// Returns on a change in the file's folder or after EsperaSleep milliseconds, whichever comes
// first; the owner's Despertador is also passed to the watch.
void TPdvTEFDClass::Espera(const std::string& arquivo) {
    Vigia(tef::PastaDe(arquivo))
        .WaitForChange(std::chrono::milliseconds(FOwner.EsperaSleep()), &FOwner.Despertador());
}

void TPdvTEFDClass::VerificaInicializado() const {
    if (!FInicializado) {
        throw EPdvTEFDGPNaoInicializado("Gerenciador Padrão: " + Name + " não foi inicializado");
    }
}

// An empty header means no request was started since the last Clear.
void TPdvTEFDClass::VerificarIniciouRequisicao() {
    if (FReq->Header().empty()) {
        throw EPdvTEFDErro("Nenhuma Requisição Iniciada");
    }
}

// The order matters: reject a request still in progress, check initialisation, confirm earlier
// payments, check activity, check the folders, and guard the old response. Only after all of that
// are the files deleted and the new request begun.
void TPdvTEFDClass::IniciarRequisicao(const std::string& AHeader, int AID) {
    if (FAguardandoResposta) {
        throw EPdvTEFDErro("Requisição anterior não concluida");
    }
    GravaLog(Name + " IniciarRequisicao: " + AHeader);
    VerificaInicializado();
    if (TransacaoEPagamento(AHeader) && FOwner.MultiplosCartoes()) {
        ConfirmarTransacoesAnteriores();
    }
    // ATV is exempt because VerificaAtivo itself sends an ATV through this method and would
    // otherwise call itself without end.
    if (AHeader != "ATV") {
        VerificaAtivo();
    }
    VerificaPastasDeTroca();
    // No response file is deleted unread: an approval in it is kept aside to be undone.
    if (GuardaRespostaSemCopia() == Guarda::NaoGuardada) {
        throw EPdvTEFArquivo("Resposta aprovada não pôde ser guardada para desfazer:\r\n" +
                             FArqResp);
    }
    FOwner.SetEstadoReq(reqIniciando);
    FReq->Clear();
    FResp->Clear();
    // ApagaEVerifica throws if any file survives deletion, so a stale status or response file can
    // never be read as the answer to this request.
    ApagaEVerifica(FArqTemp);
    ApagaEVerifica(FArqReq);
    ApagaEVerifica(FArqResp);
    ApagaEVerifica(FArqSTS);
    // Watched from before the request goes: the gateway may answer at once.
    Vigia(tef::PastaDe(FArqSTS));
    Vigia(tef::PastaDe(FArqResp));
    // A positive AID is used as given; otherwise the sequence advances, e.g. 50730 becomes 50731.
    // AnotaID records it so a later component starts above it.
    FIDSeq = AID > 0 ? AID : FIDSeq + 1;
    AnotaID(FIDSeq);
    FReq->SetHeader(AHeader);
    FReq->SetID(FIDSeq);
    // The temporary file holds only the header and ID for now; FinalizarRequisicao adds the
    // trailer and renames it.
    FReq->Conteudo().GravarArquivo(FArqTemp);
}

// Each non-empty exchange name is checked through its folder. A folder that is a link owned
// neither by this user nor by the system stops the request before anything is written.
void TPdvTEFDClass::VerificaPastasDeTroca() const {
    for (const std::string* arquivo : {&FArqTemp, &FArqReq, &FArqSTS, &FArqResp}) {
        if (arquivo->empty()) {
            continue;
        }
        const std::string pasta = tef::PastaDe(*arquivo);
        if (const platform::EntryStatus estado = platform::StatusOf(pasta, false);
            estado.kind == platform::EntryKind::Link && !estado.ownedByThisUser &&
            !estado.ownedBySystem) {
            throw EPdvTEFArquivo("A pasta " + pasta +
                                 " é um link de outro usuário; nada é gravado por ela.");
        }
    }
}

// A non-empty trailer means complete. Otherwise only lines ending in CR or LF are parsed, so a
// half-written last line is ignored. The file counts as still being written only when its header
// and ID are absent or match the current request; a file naming another request or ID is judged
// invalid instead.
bool TPdvTEFDClass::RespostaIncompleta(std::string_view bytes) const {
    TPdvTEFArquivo todas;
    todas.CarregaBytes(bytes);
    if (todas.AchaLinha(campo::Trailer, campo::SequenciaTrailer) >= 0 &&
        !todas.LeInformacao(campo::Trailer, campo::SequenciaTrailer).AsString().empty()) {
        return false;
    }
    std::string_view terminadas = bytes;
    // With no line ending at all nothing is parsed: header and ID come out empty and 0, so the
    // file counts as incomplete.
    if (!bytes.empty() && bytes.back() != '\r' && bytes.back() != '\n') {
        const size_t fim = bytes.find_last_of("\r\n");
        terminadas = fim == std::string_view::npos ? std::string_view() : bytes.substr(0, fim + 1);
    }
    TPdvTEFArquivo lidas;
    lidas.CarregaBytes(terminadas);
    const std::string header = lidas.AchaLinha(campo::Header, 0) >= 0
                                   ? lidas.LeInformacao(campo::Header, 0).AsString()
                                   : "";
    const int id =
        lidas.AchaLinha(campo::ID, 0) >= 0 ? lidas.LeInformacao(campo::ID, 0).AsInteger() : 0;
    return (header.empty() || header == FReq->Header()) && (id == 0 || id == FReq->ID());
}

// Incomplete bytes that stay unchanged for EsperaArquivoIncompleto seconds are no longer waited
// for.
bool TPdvTEFDClass::IncompletoVencido(const std::string& bytes) const {
    return FIncompleto && FIncompleto->bytes == bytes &&
           Relogio::now() - FIncompleto->desde >= std::chrono::seconds(EsperaArquivoIncompleto);
}

// Returns false while the file is missing. It returns true once the file is complete, or once the
// same incomplete bytes have stood unchanged long enough. Each change in the bytes restarts that
// timer, so a writer that keeps appending keeps the file not ready.
bool TPdvTEFDClass::ArquivoPronto(const std::string& arquivo) {
    if (!tef::ArquivoExiste(arquivo)) {
        return false;
    }
    std::string bytes;
    try {
        bytes = tef::LeBytesArquivo(arquivo);
    } catch (const EPdvTEFArquivo&) {
        // Gone between the look and the reading: still waited for. Otherwise the reading that
        // follows reports it.
        return tef::ArquivoExiste(arquivo);
    }
    if (!RespostaIncompleta(bytes)) {
        FIncompleto.reset();
        return true;
    }
    if (!FIncompleto || FIncompleto->bytes != bytes) {
        FIncompleto = Incompleto{std::move(bytes), Relogio::now()};
        return false;
    }
    return IncompletoVencido(bytes);
}

// The raw bytes are returned so the caller can still judge incompleteness after the parsed
// response is cleared.
std::string TPdvTEFDClass::LeResposta(const std::string& arquivo) {
    FResp->Clear();
    std::string bytes = tef::LeBytesArquivo(arquivo);
    FResp->Conteudo().CarregaBytes(bytes);
    FResp->ConteudoToProperty();
    return bytes;
}

// The loop waits at least once even if the deadline has passed. It ends when the file is ready,
// the deadline is passed or the host sets `interromper`; with no deadline only the last two end
// it. fimDaEspera clears the waiting flag and raises OnAguardaResp with -1 on both normal and
// failing exits. A failure inside it during unwinding is swallowed so the original error
// propagates.
void TPdvTEFDClass::AguardaArquivo(const std::string& passo, const std::string& arquivo,
                                   const std::string& arquivoEvento,
                                   const std::function<int()>& segundos,
                                   std::optional<std::chrono::steady_clock::time_point> prazo,
                                   bool& interromper) {
    const std::string rotulo = Name + " " + passo + ": " + FReq->Header();
    FAguardandoResposta = true;
    GravaLog(rotulo + ", Aguardando: " + arquivo);
    const auto fimDaEspera = [&] {
        FAguardandoResposta = false;
        if (FOwner.OnAguardaResp) {
            FOwner.OnAguardaResp(arquivoEvento, -1, interromper);
        }
    };
    try {
        do {
            Espera(arquivo);
            if (FOwner.OnAguardaResp) {
                FOwner.OnAguardaResp(arquivoEvento, segundos(), interromper);
            }
            if (ArquivoPronto(arquivo)) {
                break;
            }
        } while ((!prazo || Relogio::now() <= *prazo) && !interromper);
        // "Recebido" reflects only that the file exists, not that it was judged complete.
        GravaLog(rotulo + ", Fim da Espera de: " + arquivo + " " +
                 (tef::ArquivoExiste(arquivo) ? "Recebido" : "Não recebido"));
    } catch (...) {
        try {
            fimDaEspera();
        } catch (...) {
        }
        throw;
    }
    fimDaEspera();
}

void TPdvTEFDClass::FinalizarRequisicao() {
    VerificarIniciouRequisicao();
    FOwner.SetEstadoReq(reqCriandoArquivo);
    if (FOwner.OnAntesFinalizarRequisicao) {
        FOwner.OnAntesFinalizarRequisicao(*FReq);
    }
    const std::string header = FReq->Header();
    GravaLog(Name + " FinalizarRequisicao: " + header + ", Fechando arquivo: " + FArqTemp);
    // The trailer is written after OnAntesFinalizarRequisicao, so fields the handler adds are
    // included.
    FReq->GravaInformacao(campo::Trailer, campo::SequenciaTrailer, "0");
    FReq->Conteudo().GravarArquivo(FArqTemp, true);
    if (LogDebug) {
        GravaLog(FReq->Conteudo().Texto());
    }
    GravaLog(Name + " FinalizarRequisicao: " + header + ", Renomeando: " + FArqTemp +
             " para: " + FArqReq);
    // The request appears under its final name only by rename, after it has been fully written to
    // the temporary name.
    if (!platform::RenameFile(FArqTemp, FArqReq, true)) {
        throw EPdvTEFArquivo("Erro ao Renomear:\r\n" + FArqTemp + "para:\r\n" + FArqReq);
    }

    FOwner.SetEstadoReq(reqAguardandoResposta);
    // The countdown passed to OnAguardaResp is the number of seconds left until `prazo`; with
    // EsperaSTS 7 it runs from about 7 down to 0.
    const auto prazo = Relogio::now() + std::chrono::seconds(EsperaSTS);
    bool interromper = false;
    AguardaArquivo(
        "FinalizarRequisicao", FArqSTS, FOwner.ArqSTS(),
        [&] { return SegundosEntre(Relogio::now(), prazo); }, prazo, interromper);

    // A missing status file becomes EPdvTEFDGPNaoResponde, which VerificaAtivo answers by starting
    // the gateway program. EPdvTEFDEsperaInterrompida is thrown instead when the host cut the wait
    // short.
    if (!tef::ArquivoExiste(FArqSTS)) {
        const std::string mensagem = "O gerenciador padrão " + Name + " não está ativo !";
        if (interromper) {
            throw EPdvTEFDEsperaInterrompida(mensagem);
        }
        throw EPdvTEFDGPNaoResponde(mensagem);
    }
    FOwner.SetEstadoReq(reqConferindoResposta);
    GravaLog(Name + " FinalizarRequisicao: " + header + ", Verificando conteudo de: " + FArqSTS);
    LeResposta(FArqSTS);
    Apaga(FArqTemp);
    Apaga(FArqSTS);
    if (!VerificarRespostaRequisicao()) {
        // A response file is deleted only when the guard allows it; an approval there is kept
        // aside rather than lost.
        if (GuardaRespostaSemCopia() == Guarda::Apagar) {
            Apaga(FArqResp);
        }
        FReq->Clear();
        FResp->Clear();
        throw EPdvTEFDSTSInvalido("Falha na comunicação com o Gereciador Padrão: " + Name);
    }
    FOwner.SetEstadoReq(reqFinalizada);
}

// Non-text responses always pass. Text responses must match the request's header and ID and carry
// a valid trailer.
bool TPdvTEFDClass::VerificarRespostaRequisicao() {
    const auto* txt = dynamic_cast<const TPdvTEFDRespTXT*>(FResp.get());
    if (txt == nullptr) {
        return true;
    }
    return txt->Header() == FReq->Header() && txt->ID() == FReq->ID() && txt->TrailerOk();
}

void TPdvTEFDClass::LerRespostaRequisicao() {
    VerificarIniciouRequisicao();
    FResp->Clear();
    const std::string header = FReq->Header();
    // For every request except CNF and ATV, a locked keyboard and mouse are unlocked before
    // waiting.
    if (header != "CNF" && header != "ATV" && FOwner.TecladoBloqueado()) {
        FOwner.BloquearMouseTeclado(false);
    }
    FOwner.SetEstadoResp(respAguardandoResposta);
    bool ok = false;
    bool interromper = false;
    // On every exit the response gets this gateway's kind, the state returns to respNenhum and the
    // request file is deleted.
    const auto fim = [&] {
        FResp->TipoGP = FTipo;
        FOwner.SetEstadoResp(respNenhum);
        Apaga(FArqReq);
    };
    try {
        // The count of seconds starts again after a file was thrown away, not while one is
        // still being written.
        std::optional<Relogio::time_point> inicio;
        // The longest wait, over every file thrown away meanwhile.
        std::optional<Relogio::time_point> prazo;
        // EsperaResposta of 0 or less means waiting without a deadline, ended only by a valid file
        // or by the host.
        if (EsperaResposta > 0) {
            prazo = Relogio::now() + std::chrono::seconds(EsperaResposta);
        }
        FIncompleto.reset();
        while (!ok && !interromper) {
            if (!inicio) {
                inicio = Relogio::now();
            }
            const Relogio::time_point desde = *inicio;
            AguardaArquivo(
                "LerRespostaRequisicao", FArqResp, FOwner.ArqResp(),
                [&] { return SegundosEntre(desde, Relogio::now()); }, prazo, interromper);
            // With a deadline, a file not ready once the wait ends means a timeout, unless the
            // host interrupted the wait.
            if (prazo && !interromper && !ArquivoPronto(FArqResp)) {
                GravaLog(Name + " LerRespostaRequisicao: " + header +
                         ", Tempo máximo de espera esgotado: " + FArqResp);
                throw EPdvTEFArquivo("Arquivo: " + FArqResp + " não encontrado");
            }

            GravaLog(Name + " LerRespostaRequisicao: " + header +
                     ", Verificando conteudo de: " + FArqResp);
            const std::string bytes = LeResposta(FArqResp);
            ok = VerificarRespostaRequisicao();
            if (!ok) {
                // A matching file still being written is parsed again on the next round without
                // restarting the seconds count.
                if (RespostaIncompleta(bytes) && !IncompletoVencido(bytes)) {
                    // Still being written: never thrown away. When the wait was interrupted the
                    // caller must not take it for an answer (a decline would delete it).
                    GravaLog(Name + " LerRespostaRequisicao: " + header +
                             ", Arquivo incompleto: " + FArqResp);
                    FResp->Clear();
                    if (interromper) {
                        throw EPdvTEFArquivo("Arquivo: " + FArqResp + " incompleto");
                    }
                    continue;
                }
                GravaLog(Name + " LerRespostaRequisicao: " + header +
                         ", Arquivo inválido desprezado: \"" + FArqResp + "\"\r\n" +
                         FResp->Conteudo().Texto());
                FResp->Clear();
                FIncompleto.reset();
                // An approval of another request is kept aside to be undone, never dropped.
                // Deleted only when the guard left it: once an approval was taken away, a file
                // there is the gateway's next response, unread.
                const Guarda guarda = GuardaRespostaSemCopia();
                if (guarda == Guarda::NaoGuardada) {
                    throw EPdvTEFArquivo(
                        "Resposta aprovada não pôde ser guardada para desfazer:\r\n" + FArqResp);
                }
                if (guarda == Guarda::Apagar) {
                    Apaga(FArqResp);
                }
                // Clearing `inicio` restarts the seconds shown to the host from the next round,
                // while `prazo` keeps the original deadline.
                inicio.reset();
            }
            if (LogDebug) {
                GravaLog(FResp->Conteudo().Texto());
            }
        }
    } catch (...) {
        try {
            fim();
        } catch (...) {
        }
        throw;
    }
    fim();
}

// ApagaEVerifica throws if the response file survives deletion; the request and response are
// cleared only after that succeeds.
void TPdvTEFDClass::FinalizarResposta(bool ApagarArqResp) {
    FOwner.SetEstadoResp(respConcluida);
    GravaLog(Name + " FinalizarResposta: " + FReq->Header());
    if (ApagarArqResp) {
        ApagaEVerifica(FArqResp);
    }
    FReq->Clear();
    FResp->Clear();
}

// The activity check consists of a request with only header and ID followed by the wait for its
// status file.
void TPdvTEFDClass::ATV() {
    IniciarRequisicao("ATV");
    FinalizarRequisicao();
}

// Only a gateway program that does not answer is started, and only when AutoAtivarGP is set. It is
// then checked once more, and a second failure propagates.
void TPdvTEFDClass::VerificaAtivo() {
    try {
        ATV();
    } catch (const EPdvTEFDEsperaInterrompida&) {
        throw;  // the host ended the wait: the gateway program may well be running
    } catch (const EPdvTEFDGPNaoResponde&) {
        if (!AutoAtivarGP) {
            throw;
        }
        FOwner.DoExibeMsg(opmOK,
                          "O Gerenciador Padrão não está ativo e será ativado automaticamente!");
        AtivarGP();
        ATV();
    }
}

// Requires an executable name and an initialised gateway. A program flagged as untrusted is
// reported and not run, and the method returns normally.
void TPdvTEFDClass::AtivarGP() {
    if (FGPExeName.empty()) {
        throw EPdvTEFDErro("Nome do executável do Gerenciador Padrão não definido");
    }
    VerificaInicializado();
    // The gateway folder is often writable by other users of the workstation: a program that
    // one of them could have put or changed there is never run with our rights.
    if (const std::string motivo = platform::UntrustedReason(FGPExeName); !motivo.empty()) {
        const std::string mensagem = "O Gerenciador Padrão " + FGPExeName +
                                     " não foi executado: outro usuário pode alterá-lo (" + motivo +
                                     ").";
        AvisaResponsavel(Name + " AtivarGP: ", mensagem);
        return;
    }
    // Started as a program of its own, never through a shell: the path is one argument.
    if (!platform::ShellOpen(FGPExeName)) {
        GravaLog(Name + " AtivarGP: não foi possível executar: " + FGPExeName);
    }
    std::this_thread::sleep_for(kEsperaAtivacao);
    FOwner.RestaurarFocoAplicacao();
}

// A second call does nothing. The flag is set before the activity check because VerificaAtivo goes
// through IniciarRequisicao, which requires an initialised gateway.
void TPdvTEFDClass::Inicializar() {
    if (FInicializado) {
        return;
    }
    // The response file is not deleted here; it may hold a transaction for the recovery.
    ApagaEVerifica(FArqTemp);
    ApagaEVerifica(FArqReq);
    ApagaEVerifica(FArqSTS);
    FInicializado = true;
    GravaLog(Name + " Inicializado");
    // Half-written files of a program killed while writing them.
    for (const std::string& pasta : {FOwner.PathBackup(), tef::PastaDe(FArqTemp)}) {
        for (const std::string& nome : tef::RemoveTemporariosOrfaos(pasta)) {
            GravaLogSemFalha(Name + " Arquivo temporário abandonado removido: " +
                             platform::JoinPath({pasta, nome}));
        }
    }
    // A leftover response whose trimmed, upper-cased status is FF or 101 is deleted; the pipes
    // around each status keep "F" from matching "FF". Any other status is left for
    // VerificarTransacoesPendentesClass.
    if (tef::ArquivoExiste(FArqResp) && LeArquivoOuIsola(FArqResp) == Leitura::Lido) {
        const std::string status = core::UpperAscii(core::TrimControls(FResp->StatusTransacao));
        if (std::string("|FF|101|").find("|" + status + "|") != std::string::npos) {
            ApagaEVerifica(FArqResp);
        }
        FResp->Clear();
    }
    VerificarTransacoesPendentesClass(FOwner.ConfirmarAntesDosComprovantes);
    VerificaAtivo();
}

// Only the flag is cleared; exchange files and folder watches stay as they are.
void TPdvTEFDClass::DesInicializar() {
    FInicializado = false;
    GravaLog(Name + " DesInicializado");
}
