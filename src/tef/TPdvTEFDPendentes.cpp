// The pending responses of the TEF component: confirming them, undoing them, deleting their
// files, grouping them by payment and printing their receipts.
//
// An approval is final only once confirmed or undone; until then its backup copy is its record.
// So files are deleted only after a confirmation was sent, a failing confirmation is tried a
// bounded number of times and then left on disk for the next initialisation, and once a
// confirmation went out nothing that follows (a log line, a message, a receipt) can turn the
// payment into a failure.

#include <algorithm>
#include <exception>
#include <thread>

#include "tef/CopiaSeguranca.h"
#include "tef/EPdvTEF.h"
#include "tef/LogTEF.h"
#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDClass.h"
#include "tef/Tentativas.h"

namespace {

// True when at least one response has had its confirmation sent; false for an empty list.
bool AlgumConfirmado(const TPdvTEFDRespostasPendentes& lista) {
    for (int i = 0; i < lista.Count(); ++i) {
        if (lista[i].CNFEnviado()) {
            return true;
        }
    }
    return false;
}

// True when some response still lacks a sent confirmation. It is false for an empty list, which
// the confirmation rounds treat as all done.
bool AlgumNaoConfirmado(const TPdvTEFDRespostasPendentes& lista) {
    for (int i = 0; i < lista.Count(); ++i) {
        if (!lista[i].CNFEnviado()) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Holds the state carried across the printing passes and their retries. Gerencial prints into a
// management report instead of linked receipts and stays set once chosen. GerencialAberto marks a
// report that must still be closed, and RemoverMsg marks special texts still on screen.
// MsgAutenticacaoAExibir holds the cheque note still to show, and Ordem is the payment order whose
// receipt is open, or -1 for none.
struct TPdvTEFD::EstadoImpressao {
    bool ImpressaoOk = false;
    bool Gerencial = false;
    bool GerencialAberto = false;
    bool RemoverMsg = false;
    std::string MsgAutenticacaoAExibir;
    int Ordem = -1;
};

// Confirms the pending responses without deleting them, dropping the flag that says whether any
// confirmation went out.
void TPdvTEFD::ConfirmarTransacoesPendentes(bool ApagarRespostasPendentes) {
    bool confirmou = false;
    ConfirmaPendentes(ApagarRespostasPendentes, confirmou);
}

// Sleeps in FEsperaSleep steps until `ate` and returns whether the host ended the pause. Each step
// calls OnAguardaResp with the status file name and -1. The last step may run up to one
// FEsperaSleep past `ate`.
bool TPdvTEFD::PausaInterrompida(const std::chrono::steady_clock::time_point ate) {
    bool interromper = false;
    while (!interromper && std::chrono::steady_clock::now() < ate) {
        std::this_thread::sleep_for(std::chrono::milliseconds(FEsperaSleep));
        if (OnAguardaResp) {
            OnAguardaResp(ArqSTS(), -1, interromper);
        }
    }
    return interromper;
}

// Runs confirmation rounds over the pending list and sets confirmou when any response ends up
// confirmed. With ApagarRespostasPendentes, the files of each confirmed response are deleted and
// the list is cleared at the end, also when the host event throws. A response whose confirmation
// failed keeps its files, because the deletion follows the confirmation inside the same attempt.
void TPdvTEFD::ConfirmaPendentes(bool ApagarRespostasPendentes, bool& confirmou) {
    GravaLog("ConfirmarTransacoesPendentes");
    const auto log = [this](const std::string& linha) { GravaLogSemFalha(linha); };
    // A confirmation counts once the gateway program has acknowledged it; until then it is tried
    // again for EsperaConfirmacao seconds, unless the host ends the wait (the program ending).
    const auto prazo =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0, EsperaConfirmacao));
    for (int rodada = 1;; ++rodada) {
        bool gpAusente = false;
        bool interrompida = false;
        // A gateway program reported absent ends the round and leaves the remaining responses for
        // the next round.
        for (int i = 0; i < FRespostasPendentes.Count() && !gpAusente; ++i) {
            TPdvTEFDResp& resp = RespostaPendente(FRespostasPendentes, i);
            // Responses already confirmed are skipped, unless their files must still be deleted.
            if (resp.CNFEnviado() && !ApagarRespostasPendentes) {
                continue;
            }
            const auto resultado = tef::TentaLimitado(
                "ConfirmarTransacoesPendentes: NSU " + resp.NSU,
                [&] {
                    // Each response is confirmed through the gateway that produced it.
                    if (resp.TipoGP != gpNenhum) {
                        SetGPAtual(resp.TipoGP);
                    }
                    if (!resp.CNFEnviado()) {
                        try {
                            CNF(resp.Rede, resp.NSU, resp.Finalizacao, resp.DocumentoVinculado);
                        } catch (const EPdvTEFDEsperaInterrompida&) {
                            interrompida = true;
                            throw;
                        }
                        resp.SetCNFEnviado(true);
                        // The copy says so too: an undo of this payment must now cancel it (CNC).
                        if (tef::ArquivoExiste(resp.ArqBackup())) {
                            // A missing copy is not recreated; only an existing one is rewritten.
                            resp.Conteudo().GravarArquivo(resp.ArqBackup(), true, tef::kModoCopia);
                        }
                    }
                    if (ApagarRespostasPendentes) {
                        ApagaEVerifica(resp.ArqRespPendente);
                        ApagaEVerifica(resp.ArqBackup());
                    }
                },
                log);
            gpAusente = resultado == tef::Tentativa::GPAusente;
        }
        // The rounds stop when nothing is left unconfirmed (an empty list included), when the host
        // interrupted a confirmation, or when the deadline has passed.
        if (!AlgumNaoConfirmado(FRespostasPendentes) || interrompida ||
            std::chrono::steady_clock::now() >= prazo) {
            break;
        }
        GravaLogSemFalha(
            "ConfirmarTransacoesPendentes: confirmação não reconhecida pelo "
            "Gerenciador Padrão; nova tentativa (" +
            std::to_string(rodada + 1) + ")");
        // A folder that refuses every request at once must not turn this into a busy loop.
        if (PausaInterrompida(
                std::min(prazo, std::chrono::steady_clock::now() + std::chrono::seconds(1)))) {
            // Each pause lasts at most one second and never runs past the deadline; the host
            // ending the pause ends the rounds as well.
            break;
        }
    }
    // Set before the host event, so a throwing handler still leaves the caller with the right
    // flag.
    confirmou = AlgumConfirmado(FRespostasPendentes);
    if (AlgumNaoConfirmado(FRespostasPendentes)) {
        GravaLogSemFalha(
            "ConfirmarTransacoesPendentes: confirmação pendente; a cópia de "
            "segurança fica para a próxima inicialização");
    }
    try {
        if (!FRespostasPendentes.Empty() && OnDepoisConfirmarTransacoes) {
            // Only what the gateway program acknowledged is reported as confirmed.
            if (!AlgumNaoConfirmado(FRespostasPendentes)) {
                OnDepoisConfirmarTransacoes(FRespostasPendentes);
            } else if (confirmou) {
                // On a mixed result the host gets copies of only the confirmed responses, each
                // built by the gateway for its own type and filled with Assign. With none
                // confirmed, the event is not raised.
                TPdvTEFDRespostasPendentes confirmadas;
                for (int i = 0; i < FRespostasPendentes.Count(); ++i) {
                    const TPdvTEFDResp& resp = RespostaPendente(FRespostasPendentes, i);
                    if (resp.CNFEnviado()) {
                        auto copia = Gateway().CriarResposta(resp.TipoGP);
                        copia->Assign(resp);
                        confirmadas.Add(std::move(copia));
                    }
                }
                OnDepoisConfirmarTransacoes(confirmadas);
            }
        }
    } catch (...) {
        // The list is cleared whether or not the handler throws. Unconfirmed responses keep their
        // files on disk.
        if (ApagarRespostasPendentes) {
            FRespostasPendentes.Clear();
        }
        throw;
    }
    if (ApagarRespostasPendentes) {
        FRespostasPendentes.Clear();
    }
}

// Asks each enabled gateway to cancel its pending transactions, in list order. The first throw
// stops the rest, and the pending list is cleared in either case.
void TPdvTEFD::CancelarTransacoesPendentes() {
    try {
        for (const auto& gateway : FTEFList) {
            if (gateway->Habilitado) {
                gateway->CancelarTransacoesPendentesClass();
            }
        }
    } catch (...) {
        FRespostasPendentes.Clear();
        throw;
    }
    FRespostasPendentes.Clear();
}

// Deletes the files of the confirmed responses, each deletion under a bounded attempt, then clears
// the list whatever was deleted.
void TPdvTEFD::ApagarRespostasPendentes() {
    GravaLog("ApagarRespostasPendentes");
    const auto log = [this](const std::string& linha) { GravaLogSemFalha(linha); };
    for (int i = 0; i < FRespostasPendentes.Count(); ++i) {
        TPdvTEFDResp& resp = RespostaPendente(FRespostasPendentes, i);
        if (resp.TipoGP != gpNenhum) {
            SetGPAtual(resp.TipoGP);
        }
        if (!resp.CNFEnviado()) {
            // Not confirmed yet: its backup copy is what the next initialisation confirms.
            GravaLogSemFalha("ApagarRespostasPendentes: NSU " + resp.NSU +
                             " não confirmado; seus arquivos ficam para a próxima inicialização");
            continue;
        }
        tef::TentaLimitado(
            "ApagarRespostasPendentes: NSU " + resp.NSU,
            [&] {
                ApagaEVerifica(resp.ArqRespPendente);
                ApagaEVerifica(resp.ArqBackup());
            },
            log);
    }
    FRespostasPendentes.Clear();
}

// Rebuilds Grupo with one entry per pair of payment method index and payment order, summing
// ValorTotal, then orders the entries by payment order. For example, responses ("01", order 1,
// 10), ("02", order 0, 5) and ("01", order 1, 3) give ("01", 1, 13) and ("02", 0, 5), which sort
// to ("02", 0, 5) then ("01", 1, 13).
void TPdvTEFD::AgruparRespostasPendentes(TPdvTEFDArrayGrupoRespostasPendentes& Grupo) {
    Grupo.clear();
    for (int i = 0; i < FRespostasPendentes.Count(); ++i) {
        const TPdvTEFDResp& resp = RespostaPendente(FRespostasPendentes, i);
        TPdvTEFDGrupoRespostasPendentes* grupo = nullptr;
        for (auto& g : Grupo) {
            if (g.IndiceFPG_ECF == resp.IndiceFPG_ECF() &&
                g.OrdemPagamento == resp.OrdemPagamento()) {
                grupo = &g;
                break;
            }
        }
        // The pointer is taken after push_back, so a reallocation cannot leave it stale.
        if (grupo == nullptr) {
            Grupo.push_back({resp.IndiceFPG_ECF(), resp.OrdemPagamento(), 0});
            grupo = &Grupo.back();
        }
        grupo->Total += resp.ValorTotal;
    }
    // Adjacent swaps, each pass one shorter, until a pass swaps nothing: equal orders keep their
    // first-seen order.
    for (size_t fim = Grupo.size(); fim > 1; --fim) {
        bool trocou = false;
        for (size_t i = 0; i + 1 < fim; ++i) {
            if (Grupo[i + 1].OrdemPagamento < Grupo[i].OrdemPagamento) {
                std::swap(Grupo[i], Grupo[i + 1]);
                trocou = true;
            }
        }
        if (!trocou) {
            break;
        }
    }
}

// Gives the number of copies to print: the current gateway's NumVias, or FNumVias when there is no
// current gateway. It is at most one without a second-copy image and none without a first-copy
// image. For example, NumVias 2 with an empty second copy gives 1.
int TPdvTEFD::NViasDe(const TPdvTEFDResp& resp) const {
    int nvias = FGatewayAtual != nullptr ? FGatewayAtual->NumVias() : FNumVias;
    if (resp.ImagemComprovante2aVia.empty() && nvias > 1) {
        nvias = 1;
    }
    if (resp.ImagemComprovante1aVia.empty()) {
        nvias = 0;
    }
    return nvias;
}

// Clears both message areas; each DoExibeMsg call first waits out any minimum display time still
// running for its side.
void TPdvTEFD::RemoverMensagens() {
    DoExibeMsg(opmRemoverMsgOperador, "");
    DoExibeMsg(opmRemoverMsgCliente, "");
}

// Prints the copies of response J. `abrir` runs once before the copies and gets the copy count, so
// the caller decides whether a receipt or report must be opened. Every copy after the first uses
// the second-copy image.
void TPdvTEFD::ImprimirUmaResposta(EstadoImpressao& estado, int J, TPdvTEFDTipoRelatorio tipo,
                                   const std::function<void(TPdvTEFDResp&, int)>& abrir) {
    TPdvTEFDResp& resp = RespostaPendente(FRespostasPendentes, J);
    const int N = FRespostasPendentes.Count();
    if (resp.TipoGP != gpNenhum) {
        SetGPAtual(resp.TipoGP);
    }
    // Taken before the special texts are shown, so they stay up at least the minimum time counted
    // from here.
    const auto inicio = std::chrono::steady_clock::now();
    const int nvias = NViasDe(resp);
    const std::string& operador = resp.TextoEspecialOperador;
    const std::string& cliente = resp.TextoEspecialCliente;
    // With nothing to print, the operator and client texts are joined, with a blank line between
    // them, into one OK dialog.
    if (nvias == 0) {
        if (!(operador + cliente).empty()) {
            DoExibeMsg(opmOK, operador + (operador.empty() ? "" : "\r\n\r\n") + cliente);
        }
    } else {
        if (!operador.empty()) {
            estado.RemoverMsg = true;
            DoExibeMsg(opmExibirMsgOperador, operador);
        }
        if (!cliente.empty()) {
            estado.RemoverMsg = true;
            DoExibeMsg(opmExibirMsgCliente, cliente);
        }
    }
    abrir(resp, nvias);
    for (int I = 1; I <= nvias; ++I) {
        ECFImprimeVia(tipo, I, I == 1 ? resp.ImagemComprovante1aVia : resp.ImagemComprovante2aVia);
        // Lines are skipped and the operator is asked to detach after every copy except the last
        // copy of the last response. For example, two responses with two copies each prompt three
        // times.
        if (I < nvias || J < N - 1) {
            ComandarECF(opePulaLinhas);
            DoExibeMsg(opmDestaqueVia, "Destaque a " + std::to_string(I) + "ª Via");
        }
    }
    if (estado.RemoverMsg) {
        AguardarTempoMinimoDeExibicao(inicio);
        RemoverMensagens();
        estado.RemoverMsg = false;
    }
    if (ExibirMsgAutenticacao && !resp.Autenticacao.empty()) {
        estado.MsgAutenticacaoAExibir = "Favor anotar no verso do Cheque:\r\n" + resp.Autenticacao;
    }
    // The cheque note is shown now unless this is the last response. In that case it stays in
    // estado and is shown after the keyboard is unlocked.
    if (J < N - 1 && !estado.MsgAutenticacaoAExibir.empty()) {
        DoExibeMsg(opmOK, estado.MsgAutenticacaoAExibir);
        estado.MsgAutenticacaoAExibir.clear();
    }
}

// Runs one printing pass. In management mode, every response goes into a single management report,
// opened at the first response that has copies and closed at the end. Otherwise each group gets
// its own linked receipt, or a management report once a group of order 999 or more is reached.
void TPdvTEFD::ImprimirPassada(EstadoImpressao& estado,
                               const TPdvTEFDArrayGrupoRespostasPendentes& grupos) {
    if (estado.Gerencial) {
        // Linked receipts and reports are closed first. Manter leaves an open sale alone, so this
        // throws EPdvTEFDECF if the printer is still in a sale.
        LiberarECF(VendaAberta::Manter);
        estado.GerencialAberto = false;
        for (int J = 0; J < FRespostasPendentes.Count(); ++J) {
            ImprimirUmaResposta(estado, J, trGerencial, [&](TPdvTEFDResp&, int nvias) {
                if (!estado.GerencialAberto && nvias > 0) {
                    ComandarECF(opeAbreGerencial);
                    estado.GerencialAberto = true;
                }
            });
        }
        if (estado.GerencialAberto) {
            ComandarECF(opeFechaGerencial);
            estado.GerencialAberto = false;
        }
        return;
    }

    estado.Ordem = -1;
    for (const auto& grupo : grupos) {
        // Once set, this stays set for the later groups and for any retry pass.
        if (grupo.OrdemPagamento >= 999) {
            estado.Gerencial = true;
        }
        // The responses of this group: one linked receipt per payment method and order, so two
        // groups of the same order are never printed into one receipt, nor twice.
        for (int J = 0; J < FRespostasPendentes.Count(); ++J) {
            const TPdvTEFDResp& resp = RespostaPendente(FRespostasPendentes, J);
            if (resp.OrdemPagamento() != grupo.OrdemPagamento ||
                resp.IndiceFPG_ECF() != grupo.IndiceFPG_ECF) {
                continue;
            }
            ImprimirUmaResposta(estado, J, estado.Gerencial ? trGerencial : trVinculado,
                                [&](TPdvTEFDResp& r, int nvias) {
                                    // A response without copies opens nothing, and one whose order
                                    // is already open prints into that receipt.
                                    if (nvias <= 0 || r.OrdemPagamento() == estado.Ordem) {
                                        return;
                                    }
                                    estado.Ordem = r.OrdemPagamento();
                                    if (estado.Gerencial) {
                                        ComandarECF(opeAbreGerencial);
                                        estado.GerencialAberto = true;
                                    } else {
                                        // The linked receipt carries the whole group's total, not
                                        // the single response's value.
                                        ECFAbreVinculado(r.DocumentoVinculado, grupo.IndiceFPG_ECF,
                                                         grupo.Total);
                                    }
                                });
        }
        // An Ordem of 0 or more means something was opened for this group and must now be closed.
        if (estado.Ordem >= 0) {
            if (estado.GerencialAberto) {
                ComandarECF(opeFechaGerencial);
                estado.GerencialAberto = false;
            } else {
                ComandarECF(opeFechaVinculado);
            }
            estado.Ordem = -1;
        }
    }
}

// Prints the receipts of the pending responses and settles them. The printer is freed first,
// finishing any open sale; a failure there propagates before anything is confirmed or printed.
// Printer failures offer a retry. Any other error is carried to the end, rethrown after the
// settlement steps have run, unless a confirmation had already gone out.
void TPdvTEFD::ImprimirTransacoesPendentes() {
    if (FRespostasPendentes.Empty()) {
        return;
    }
    GravaLog("ImprimirTransacoesPendentes");
    LiberarECF(VendaAberta::Finalizar);

    // Set once a confirmation went out: from then on the payment stands.
    bool confirmado = false;
    std::exception_ptr erro;
    // Keeps only the first error; later ones are dropped.
    const auto anota = [&] {
        if (!erro) {
            erro = std::current_exception();
        }
    };

    if (ConfirmarAntesDosComprovantes) {
        // A failure of the host's confirmation event (its receipt could not be printed) ends the
        // receipts here: the files stay, and the next initialisation confirms the transaction
        // again and prints its receipt then. The confirmation itself stands.
        ConfirmarTransacoesPendentes(false);
        confirmado = AlgumConfirmado(FRespostasPendentes);
    }

    EstadoImpressao estado;
    bool falhou = false;  // step 6 ended by an error other than a printer failure
    // A transaction whose confirmation the gateway program never acknowledged prints no receipt
    // now: its backup copy stays, and the next initialisation confirms it and prints it then.
    const bool pendente = ConfirmarAntesDosComprovantes && AlgumNaoConfirmado(FRespostasPendentes);
    try {
        if (pendente) {
            // Thrown only to skip the printing; the catch below logs it instead of keeping it as
            // an error.
            throw EPdvTEFDErro("Confirmação pendente; os comprovantes não são impressos");
        }
        TPdvTEFDArrayGrupoRespostasPendentes grupos;
        AgruparRespostasPendentes(grupos);
        BloquearMouseTeclado(true);
        while (!estado.ImpressaoOk) {
            try {
                try {
                    ImprimirPassada(estado, grupos);
                } catch (...) {
                    if (estado.RemoverMsg) {
                        estado.RemoverMsg = false;
                        RemoverMensagens();
                    }
                    throw;
                }
                if (estado.RemoverMsg) {
                    estado.RemoverMsg = false;
                    RemoverMensagens();
                }
                estado.ImpressaoOk = true;
            } catch (const EPdvTEFDECF& e) {
                GravaLogSemFalha(std::string("ImprimirTransacoesPendentes: ") + e.what());
                estado.ImpressaoOk = false;
            }
            if (!estado.ImpressaoOk) {
                if (DoExibeMsg(opmYesNo, "Erro na impressão.\r\nDeseja tentar novamente ?") !=
                    mrYes) {
                    break;
                }
                // A retry reprints every response into one management report, and ImprimirPassada
                // then frees the printer before it starts.
                estado.Gerencial = true;
            }
        }
    } catch (...) {
        if (pendente) {
            GravaLogSemFalha(
                "ImprimirTransacoesPendentes: confirmação pendente; os comprovantes "
                "não são impressos");
        } else {
            falhou = true;
            anota();
        }
    }

    // Always: finish the transactions and give keyboard and mouse back, each step whatever the
    // one before it did.
    const auto passo = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (...) {
            anota();
        }
    };
    // If confirmed before printing, only the files of the confirmed responses are deleted. If
    // printed, the responses are confirmed and deleted now, which sets confirmado. Otherwise the
    // open receipt is cancelled, ignoring its errors, and the transactions are undone.
    if (ConfirmarAntesDosComprovantes) {
        passo([&] { ApagarRespostasPendentes(); });
    } else if (estado.ImpressaoOk) {
        passo([&] { ConfirmaPendentes(true, confirmado); });
    } else {
        try {
            ComandarECF(opeCancelaCupom);
        } catch (...) {
        }
        passo([&] { CancelarTransacoesPendentes(); });
    }
    // When printing was skipped as pending, the keyboard was never locked, so it is not unlocked
    // here.
    if (!pendente) {
        passo([&] { BloquearMouseTeclado(false); });
    }
    if (!estado.MsgAutenticacaoAExibir.empty()) {
        passo([&] { DoExibeMsg(opmOK, estado.MsgAutenticacaoAExibir); });
    }

    // The carried error is logged and dropped, so the call returns normally.
    if (erro && confirmado) {
        // Confirmed: what failed afterwards was a log line, a message or a receipt.
        try {
            std::rethrow_exception(erro);
        } catch (const std::exception& e) {
            GravaLogSemFalha(std::string("ImprimirTransacoesPendentes: transação confirmada; "
                                         "erro depois da confirmação: ") +
                             e.what());
        } catch (...) {
            GravaLogSemFalha(
                "ImprimirTransacoesPendentes: transação confirmada; erro depois da confirmação");
        }
        erro = nullptr;
        falhou = false;
    }
    // The list is kept only when a non-printer error is still being carried.
    if (!falhou) {
        FRespostasPendentes.Clear();
    }
    if (erro) {
        std::rethrow_exception(erro);
    }
}

// Brings the printer to the free state L. An open linked receipt (C) or report (G, R) is closed,
// and an open sale (N, P, V) is finished, cancelled or kept as `venda` says. The state is then
// read again, and anything but L throws EPdvTEFDECF, including O and a kept sale.
void TPdvTEFD::LiberarECF(VendaAberta venda) {
    const char letra = EstadoECF();
    if (letra == 'L') {
        return;
    }
    if (letra == 'C') {
        ComandarECF(opeFechaVinculado);
    } else if (letra == 'G' || letra == 'R') {
        ComandarECF(opeFechaGerencial);
    } else if (letra == 'N' || letra == 'P' || letra == 'V') {
        if (venda == VendaAberta::Finalizar) {
            FinalizarCupom(false);
        } else if (venda == VendaAberta::Cancelar) {
            ComandarECF(opeCancelaCupom);
        }
    }
    if (EstadoECF() != 'L') {
        throw EPdvTEFDECF("ECF não está LIVRE");
    }
}

// Drives the open receipt to the free state with the keyboard locked, reading the printer state
// after each step. A printer failure asks whether to try again; No cancels the receipt, ignoring
// its errors. Without success, the pending transactions are undone. Any other error unlocks the
// keyboard if asked and propagates without that undo.
void TPdvTEFD::FinalizarCupom(bool DesbloquearMouseTecladoNoTermino) {
    GravaLog(std::string("FinalizarCupom") +
             (DesbloquearMouseTecladoNoTermino ? ", DesbloquearMouseTecladoNoTermino" : ""));
    bool ok = false;
    for (;;) {
        bool falhaECF = false;
        try {
            BloquearMouseTeclado(true);
            char assumido = 'N';
            char letra = EstadoECF();
            // For a receipt that starts non-fiscal (N), the reported state is not followed. The
            // steps run in the fixed cycle V, P, N, V and so on, and only failures in the N step
            // count.
            const bool naoFiscal = letra == 'N';
            while (letra != 'L') {
                if (letra == 'O') {
                    throw EPdvTEFDECF("Erro ao obter Estado do ECF");
                }
                if (naoFiscal) {
                    assumido = assumido == 'V' ? 'P' : assumido == 'P' ? 'N' : 'V';
                }
                const char passo = naoFiscal ? assumido : letra;
                try {
                    if (passo == 'V') {
                        // The subtotal carries the total discount of the pending responses.
                        ECFSubtotaliza(FRespostasPendentes.TotalDesconto());
                    } else if (passo == 'P' || passo == 'N') {
                        // Unless payments are entered automatically, each group not yet given an
                        // order (0) is paid, if a subtotal is open and its total is positive, and
                        // its responses are numbered. Groups come sorted, so those of order 0 come
                        // first and get 1, 2 and so on. With CHQEmGerencial, a cheque response
                        // gets 999 and gives its number back. For example, if the only "01"
                        // response is a cheque, it gets 999 and group "02" then gets 1.
                        if (passo == 'P' && !FAutoEfetuarPagamento) {
                            TPdvTEFDArrayGrupoRespostasPendentes grupos;
                            AgruparRespostasPendentes(grupos);
                            int ordem = 0;
                            for (const auto& grupo : grupos) {
                                if (grupo.OrdemPagamento != 0) {
                                    ordem = grupo.OrdemPagamento;
                                    continue;
                                }
                                ++ordem;
                                // An unreadable subtotal throws EPdvTEFDErro here, which is not a
                                // printer failure and so offers no retry.
                                if (InfoECFAsDouble(ineSubTotal, kValorInvalido) > 0 &&
                                    grupo.Total > 0) {
                                    ECFPagamento(grupo.IndiceFPG_ECF, grupo.Total);
                                }
                                for (int i = 0; i < FRespostasPendentes.Count(); ++i) {
                                    TPdvTEFDResp& resp = RespostaPendente(FRespostasPendentes, i);
                                    if (resp.IndiceFPG_ECF() != grupo.IndiceFPG_ECF) {
                                        continue;
                                    }
                                    if (CHQEmGerencial && resp.Header() == "CHQ") {
                                        resp.SetOrdemPagamento(999);
                                        --ordem;
                                    } else {
                                        resp.SetOrdemPagamento(ordem);
                                    }
                                }
                            }
                        }
                        bool fechado = false;
                        if (InfoECFAsDouble(ineSubTotal, kValorInvalido) > 0) {
                            if (InfoECFAsDouble(ineTotalAPagar, 0) <= 0) {
                                fechado = true;
                            } else {
                                // opeImprimePagamentos is sent only while a subtotal is open and
                                // something is still to pay.
                                ComandarECF(opeImprimePagamentos);
                                fechado = InfoECFAsDouble(ineSubTotal, kValorInvalido) > 0;
                            }
                        }
                        if (!fechado) {
                            ComandarECF(opeFechaCupom);
                        }
                    } else {
                        // Any other state, such as C, G or R, throws EPdvTEFDErro. This is not a
                        // printer failure, so it ends the call without a retry offer.
                        throw EPdvTEFDErro("ECF deve estar em Venda ou Pagamento");
                    }
                } catch (...) {
                    // A non-fiscal receipt goes through V and P whatever the host says; only its
                    // closing step counts.
                    if (assumido == 'N') {
                        throw;
                    }
                }
                letra = EstadoECF();
            }
            ok = true;
        } catch (const EPdvTEFDECF& e) {
            GravaLogSemFalha(std::string("FinalizarCupom: ") + e.what());
            falhaECF = true;
        } catch (...) {
            if (DesbloquearMouseTecladoNoTermino) {
                BloquearMouseTeclado(false);
            }
            throw;
        }
        if (DesbloquearMouseTecladoNoTermino) {
            BloquearMouseTeclado(false);
        }
        if (ok || !falhaECF) {
            break;
        }
        if (DoExibeMsg(opmYesNo, "Erro na impressão.\r\nDeseja tentar novamente ?") != mrYes) {
            try {
                ComandarECF(opeCancelaCupom);
            } catch (...) {
            }
            break;
        }
    }
    // Reached without success only after the operator declined a retry; the transactions are then
    // undone.
    if (!ok) {
        CancelarTransacoesPendentes();
    }
}
