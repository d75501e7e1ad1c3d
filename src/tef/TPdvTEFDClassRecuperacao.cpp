// The recovery of transactions an earlier run left pending: the backup copies of approvals (and
// a leftover response file) are confirmed or undone at initialisation, undone on request, and
// the earlier payments of a multi-card sale are confirmed before the next one.
//
// Every file is tried a bounded number of times and then left where it is for the next
// initialisation; a file that cannot be read back is set aside, never deleted; each transaction
// is undone at most once.

#include "tef/CopiaSeguranca.h"
#include "tef/Decimal.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDClass.h"

namespace {

// The same transaction: network, NSU and finalisation texts and the amount in cents.
bool MesmaTransacao(const TPdvTEFResp& a, const TPdvTEFResp& b) {
    return a.Rede == b.Rede && a.NSU == b.NSU && a.Finalizacao == b.Finalizacao &&
           tef::EmCentavos(a.ValorTotal) == tef::EmCentavos(b.ValorTotal);
}

bool AlgumaIgual(const TPdvTEFRespostas& lista, const TPdvTEFResp& resp) {
    for (int i = 0; i < lista.Count(); ++i) {
        if (MesmaTransacao(lista[i], resp)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> TPdvTEFDClass::ListaCopiasSeguranca() {
    return tef::ListaCopiasSeguranca(FOwner.PathBackup(), Name, tef::kSufixoCopia);
}

std::vector<std::string> TPdvTEFDClass::ListaRegistrosDesfazer() {
    return tef::ListaCopiasSeguranca(FOwner.PathBackup(), Name, tef::kSufixoDesfazer);
}

TPdvTEFDClass::Leitura TPdvTEFDClass::LeArquivoOuIsola(const std::string& arquivo) {
    std::string motivo;
    try {
        FResp->LeArquivo(arquivo);
        return Leitura::Lido;
    } catch (const EPdvTEFArquivo& e) {
        if (!tef::ArquivoExiste(arquivo)) {
            FResp->Clear();
            return Leitura::Ausente;
        }
        motivo = e.what();
    } catch (const EConvertError& e) {
        motivo = e.what();
    }
    FResp->Clear();
    try {
        const std::string isolado = tef::IsolaArquivo(arquivo);
        GravaLog(Name + " Arquivo ilegível posto de lado: " + arquivo + " -> " + isolado + " (" +
                 motivo + ")");
    } catch (const EPdvTEFArquivo& e) {
        GravaLog(Name + " Arquivo ilegível: " + arquivo + " (" + motivo + "); " + e.what());
    }
    return Leitura::Isolado;
}

void TPdvTEFDClass::VerificarTransacoesPendentesClass(bool aVerificarCupom) {
    GuardaRespostaSemCopia();
    if (aVerificarCupom) {
        char estado = 'O';
        try {
            estado = FOwner.EstadoECF();
        } catch (...) {
            estado = 'O';
        }
        FOwner.SetGPAtual(FTipo);
        if (std::string_view("NOPV").find(estado) == std::string_view::npos) {
            ConfirmarESolicitarImpressaoTransacoesPendentes();
            // Approvals that never got their backup copy are not confirmed: they are undone.
            const auto registros = ListaRegistrosDesfazer();
            if (!registros.empty()) {
                DesfazerArquivos(registros);
            }
            return;
        }
    }
    CancelarTransacoesPendentesClass();
}

void TPdvTEFDClass::GuardaRespostaSemCopia() {
    const std::string arquivo = FArqResp;
    if (!tef::ArquivoExiste(arquivo) || LeArquivoOuIsola(arquivo) != Leitura::Lido) {
        return;
    }
    if (!FResp->TransacaoAprovada()) {
        FResp->Clear();
        return;  // nothing to undo; the next request deletes it
    }
    const auto resposta = CopiaDaResposta();
    TPdvTEFRespostas conhecidas;
    for (const auto& lista : {ListaCopiasSeguranca(), ListaRegistrosDesfazer()}) {
        for (const std::string& copia : lista) {
            if (LeArquivoOuIsola(copia) == Leitura::Lido) {
                conhecidas.Add(CopiaDaResposta());
            }
        }
    }
    FResp->Clear();
    if (AlgumaIgual(conhecidas, *resposta)) {
        return;  // its copy stands for it
    }
    GravaLog(Name + " Resposta aprovada sem cópia de segurança: NSU " + resposta->NSU +
             "; será desfeita");
    const std::string pasta = FOwner.PathBackup();
    for (int volta = 0; volta < tef::kMaximoCopiasSeguranca; ++volta) {
        const std::string nome = tef::PrimeiraCopiaLivre(pasta, Name, tef::kSufixoDesfazer);
        if (nome.empty()) {
            break;
        }
        try {
            if (!tef::GravaSemSubstituir(resposta->Conteudo(), nome)) {
                continue;
            }
        } catch (const EPdvTEFArquivo& e) {
            GravaLog(Name + " " + e.what());
            break;  // the response file itself stays: the undo below reads it
        }
        GravaLog(Name + " Guardada para desfazer: " + nome);
        ::unlink(arquivo.c_str());
        return;
    }
    // No record could be written: undo it from the response file right away.
    DesfazerArquivos({arquivo});
}

void TPdvTEFDClass::ConfirmarESolicitarImpressaoTransacoesPendentes() {
    auto& pendentes = FOwner.RespostasPendentes();
    pendentes.Clear();
    std::string nsus;
    for (const std::string& arquivo : ListaCopiasSeguranca()) {
        if (!tef::ArquivoExiste(arquivo) || LeArquivoOuIsola(arquivo) != Leitura::Lido) {
            continue;
        }
        // Taken before the confirmation, whose request clears Resp.
        auto resposta = CopiaDaResposta();
        resposta->SetArqBackup(arquivo);
        const auto confirmacao = Tenta("Confirmando " + arquivo, [&] {
            CNF(resposta->Rede, resposta->NSU, resposta->DocumentoVinculado, resposta->Finalizacao);
        });
        if (confirmacao == tef::Tentativa::GPAusente) {
            break;  // what is left stays for the next initialisation
        }
        if (confirmacao != tef::Tentativa::Feita) {
            continue;
        }
        resposta->SetCNFEnviado(true);
        if (!tef::Trim(resposta->NSU).empty()) {
            nsus += "NSU: " + resposta->NSU + "\r\n";
        }
        pendentes.Add(std::move(resposta));
        Tenta("Apagando " + arquivo, [&] { ApagaEVerifica(arquivo); });
    }
    const bool confirmou = !pendentes.Empty();
    try {
        if (FOwner.OnDepoisConfirmarTransacoes && !pendentes.Empty()) {
            FOwner.OnDepoisConfirmarTransacoes(pendentes);
        }
    } catch (...) {
        pendentes.Clear();
        throw;
    }
    pendentes.Clear();
    if (confirmou) {
        FOwner.DoExibeMsg(opmOK, "Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n" +
                                     nsus + "\r\n(Para Cielo utilizar os 6 últimos dígitos.)");
    }
}

void TPdvTEFDClass::CancelarTransacoesPendentesClass() {
    if (FCancelando) {
        // Asked again from inside (the host cancelling its coupon while a report of this undo
        // prints): the undo that runs already covers every file.
        GravaLog(Name + " CancelarTransacoesPendentesClass: já em andamento");
        return;
    }
    FCancelando = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{FCancelando};

    GravaLog(Name + " CancelarTransacoesPendentesClass ");
    std::vector<std::string> lista = ListaCopiasSeguranca();
    // Unconfirmed copies (and those of CNC and ADM responses) first, confirmed payments last.
    int topo = static_cast<int>(lista.size()) - 1;
    int i = 0;
    while (topo > i) {
        const std::string arquivo = lista[static_cast<size_t>(topo)];
        if (LeArquivoOuIsola(arquivo) != Leitura::Lido) {
            lista.erase(lista.begin() + topo);
            --topo;
            continue;
        }
        const std::string& header = FResp->Header();
        if (header == "CNC" || header == "ADM" || !FResp->CNFEnviado()) {
            lista.erase(lista.begin() + topo);
            lista.insert(lista.begin() + i, arquivo);
            ++i;
        } else {
            --topo;
        }
    }
    FResp->Clear();
    if (tef::ArquivoExiste(FArqResp)) {
        lista.push_back(FArqResp);
    }
    for (const std::string& registro : ListaRegistrosDesfazer()) {
        lista.push_back(registro);
    }
    DesfazerArquivos(lista);
}

void TPdvTEFDClass::DesfazerArquivos(const std::vector<std::string>& arquivos) {
    TPdvTEFDRespostasPendentes desfeitas;
    for (const std::string& arquivo : arquivos) {
        if (!tef::ArquivoExiste(arquivo) || LeArquivoOuIsola(arquivo) != Leitura::Lido) {
            continue;
        }
        auto resposta = CopiaDaResposta();
        if (AlgumaIgual(desfeitas, *resposta)) {
            // Another file of the same transaction was undone already.
            FResp->Clear();
            ::unlink(arquivo.c_str());
            continue;
        }
        bool desfeita = false;
        bool largar = false;  // the operator gave up a cancellation that was refused
        const auto resultado = Tenta("Desfazendo " + arquivo, [&] {
            if (FOwner.OnAntesCancelarTransacao) {
                try {
                    FOwner.OnAntesCancelarTransacao(*resposta);
                } catch (...) {
                }
            }
            if (resposta->CNFEnviado() && resposta->Header() != "CHQ") {
                FResp->Assign(*resposta);
                desfeita = CNC();
                if (!desfeita) {
                    if (FOwner.DoExibeMsg(opmYesNo,
                                          "Não foi possível Cancelar a Transação TEF.\r\n"
                                          "Deseja tentar novamente ?") == TPdvTEFD::mrYes) {
                        throw EPdvTEFDErro("CNC nao efetuado");
                    }
                    largar = true;
                }
            } else {
                NCN(resposta->Rede, resposta->NSU, resposta->DocumentoVinculado,
                    resposta->ValorTotal, resposta->Finalizacao);
                desfeita = true;
            }
        });
        if (resultado == tef::Tentativa::GPAusente) {
            break;  // the rest stays for the next initialisation
        }
        if (resultado != tef::Tentativa::Feita) {
            continue;
        }
        Tenta("Apagando " + arquivo, [&] { ApagaEVerifica(arquivo); });
        if (desfeita && !largar) {
            desfeitas.Add(std::move(resposta));
        }
    }
    if (FOwner.OnDepoisCancelarTransacoes) {
        FOwner.OnDepoisCancelarTransacoes(desfeitas);
    }
}

void TPdvTEFDClass::ConfirmarTransacoesAnteriores() {
    GravaLog("ConfirmarTransacoesAnteriores");
    auto& pendentes = FOwner.RespostasPendentes();
    for (int i = 0; i < pendentes.Count(); ++i) {
        TPdvTEFDResp& resp = RespostaPendente(pendentes, i);
        if (resp.CNFEnviado() || resp.TipoGP != FOwner.GPAtual() ||
            !TransacaoEPagamento(resp.Header())) {
            continue;
        }
        CNF(resp.Rede, resp.NSU, resp.DocumentoVinculado, resp.Finalizacao);
        resp.SetCNFEnviado(true);
        if (!resp.ArqBackup().empty()) {
            resp.Conteudo().GravarArquivo(resp.ArqBackup(), true);
        }
        ApagaEVerifica(resp.ArqRespPendente);
    }
}
