// The recovery of transactions an earlier run left pending: the backup copies of approvals (and
// a leftover response file) are confirmed or undone at initialisation, undone on request, and
// the earlier payments of a multi-card sale are confirmed before the next one.
//
// Every file is tried a bounded number of times and then left where it is for the next
// initialisation; a file that cannot be read back is set aside, never deleted; each transaction
// is undone at most once.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>

#include "platform/FileIo.h"
#include "tef/CamposTEF.h"
#include "tef/CopiaSeguranca.h"
#include "tef/Decimal.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFArquivo.h"
#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDClass.h"
#include "tef/TPdvTEFLinha.h"

namespace campo = tef::campo;

namespace {

// The same transaction: network, NSU and finalisation texts and the amount in cents.
bool MesmaTransacao(const TPdvTEFResp& a, const TPdvTEFResp& b) {
    if (a.Rede != b.Rede || a.NSU != b.NSU || a.Finalizacao != b.Finalizacao) {
        return false;
    }
    if (!tef::CabeEmCentavos(a.ValorTotal) || !tef::CabeEmCentavos(b.ValorTotal)) {
        return a.ValorTotal == b.ValorTotal;
    }
    return tef::EmCentavos(a.ValorTotal) == tef::EmCentavos(b.ValorTotal);
}

// The fields an undo (NCN) needs, and those that name the transaction in the log.
constexpr int kCamposDoDesfazer[] = {campo::Header,          campo::ID,   campo::DocumentoVinculado,
                                     campo::StatusTransacao, campo::Rede, campo::NSU,
                                     campo::Finalizacao};

// The values of those fields (at sequence 0) in an exchange file read line by line, whatever its
// size and whatever else it holds; a line longer than any field is passed over.
std::map<int, std::string> CamposLinhaALinha(const std::string& arquivo) {
    std::map<int, std::string> campos;
    const platform::FileDescriptor fd =
        platform::OpenFile(arquivo, O_RDONLY | platform::kOpenNonBlocking);
    if (!fd.valid()) {
        return campos;
    }
    constexpr size_t kLinhaMaxima = 4096;
    std::string linha;
    bool longa = false;
    const auto fecha = [&] {
        if (!longa && linha.size() > 10 && linha.compare(7, 3, " = ") == 0) {
            const std::string chave = linha.substr(0, 7);
            for (const int procurado : kCamposDoDesfazer) {
                if (chave == NomeCampo(procurado, 0) && campos.count(procurado) == 0) {
                    campos.emplace(procurado, tef::Trim(tef::DecodificaTexto(linha.substr(10))));
                }
            }
        }
        linha.clear();
        longa = false;
    };
    char bloco[65536];
    for (;;) {
        const auto n = ::read(fd.get(), bloco, sizeof bloco);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            const char c = bloco[i];
            if (c == '\r' || c == '\n') {
                fecha();
            } else if (linha.size() < kLinhaMaxima) {
                linha += c;
            } else {
                longa = true;
            }
        }
    }
    fecha();
    return campos;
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
    return ListaDaPastaBackup(tef::kSufixoCopia);
}

std::vector<std::string> TPdvTEFDClass::ListaDaPastaBackup(const std::string& sufixo) {
    std::vector<std::string> recusados;
    auto lista = tef::ListaCopiasSeguranca(FOwner.PathBackup(), Name, sufixo, &recusados);
    // A link or a file of another user is no record of ours: never read, never sent.
    for (const std::string& arquivo : recusados) {
        std::string destino;
        try {
            destino = " -> " + tef::IsolaArquivo(arquivo);
        } catch (const EPdvTEFArquivo& e) {
            destino = "; " + std::string(e.what());
        }
        const std::string mensagem =
            "Arquivo que não é uma cópia de segurança deste programa (um link, uma pasta ou um "
            "arquivo de outro usuário) posto de lado: " +
            arquivo + destino;
        AvisaResponsavel(Name + " ", mensagem);
    }
    return lista;
}

bool TPdvTEFDClass::IdentificaTransacao(const std::string& arquivo) {
    if (!tef::Trim(FResp->Rede).empty() && !tef::Trim(FResp->NSU).empty()) {
        return true;
    }
    // Confirming or undoing it would name no transaction: a person settles it.
    FResp->Clear();
    std::string destino;
    try {
        destino = tef::IsolaArquivo(arquivo);
    } catch (const EPdvTEFArquivo& e) {
        destino = e.what();
    }
    const std::string mensagem =
        "Transação TEF sem rede ou NSU posta de lado, sem confirmar nem desfazer: " + arquivo +
        " -> " + destino + ". Verifique-a no Gerenciador Padrão.";
    AvisaResponsavel(Name + " ", mensagem);
    return false;
}

std::vector<std::string> TPdvTEFDClass::ListaRegistrosDesfazer() {
    auto registros = ListaDaPastaBackup(tef::kSufixoDesfazer);
    // A response kept aside beside itself, when the backup folder could not take it.
    const std::string aoLado = FArqResp + tef::kSufixoDesfazer;
    if (!FArqResp.empty() && tef::ArquivoExiste(aoLado)) {
        registros.push_back(aoLado);
    }
    return registros;
}

TPdvTEFDClass::Leitura TPdvTEFDClass::LeArquivoOuIsola(const std::string& arquivo) {
    std::string motivo;
    try {
        FResp->LeArquivo(arquivo);
        // Every value the recovery computes with must be usable: an amount no sale can have
        // would stop it (and every payment after it) at each initialisation.
        if (tef::CabeEmCentavos(FResp->ValorTotal)) {
            return Leitura::Lido;
        }
        motivo = "valor fora do intervalo: " +
                 FResp->Conteudo().LeInformacao(campo::ValorTotal, 0).AsString();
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
    // An approval in the gateway's response file is undone from the fields that can be read.
    const std::string registro = arquivo == FArqResp ? SalvaParaDesfazer(arquivo) : std::string();
    const bool aprovacao = tef::StatusAprovado(CamposLinhaALinha(arquivo)[campo::StatusTransacao]);
    std::string isolado;
    try {
        // Kept in the program's own backup folder, not in the gateway's.
        isolado = tef::IsolaArquivo(arquivo, FOwner.PathBackup());
        GravaLog(Name + " Arquivo ilegível posto de lado: " + arquivo + " -> " + isolado + " (" +
                 motivo + ")");
    } catch (const EPdvTEFArquivo& e) {
        GravaLog(Name + " Arquivo ilegível: " + arquivo + " (" + motivo + "); " + e.what());
    }
    if (aprovacao && registro.empty()) {
        // Neither confirmed nor undone by this program: a person must settle it.
        const std::string mensagem =
            "Transação TEF aprovada que não pôde ser lida nem desfeita: " +
            (isolado.empty() ? arquivo : isolado) + " (" + motivo +
            "). Verifique-a no Gerenciador Padrão e confirme-a ou desfaça-a por ele.";
        AvisaResponsavel(Name + " ", mensagem);
    }
    return Leitura::Isolado;
}

std::string TPdvTEFDClass::SalvaParaDesfazer(const std::string& arquivo) {
    auto campos = CamposLinhaALinha(arquivo);
    if (!tef::StatusAprovado(campos[campo::StatusTransacao]) || campos[campo::Rede].empty() ||
        campos[campo::NSU].empty()) {
        return {};
    }
    TPdvTEFArquivo registro;
    for (const auto& [identificacao, valor] : campos) {
        registro.GravaInformacao(identificacao, 0, valor);
    }
    registro.GravaInformacao(campo::Trailer, campo::SequenciaTrailer, "0");
    const std::string nome = GravaRegistroDesfazer(registro);
    if (!nome.empty()) {
        GravaLogSemFalha(Name + " Aprovação ilegível guardada para desfazer: NSU " +
                         campos[campo::NSU] + " -> " + nome);
    }
    return nome;
}

std::string TPdvTEFDClass::GravaRegistroDesfazer(const TPdvTEFArquivo& conteudo) {
    const std::string pasta = FOwner.PathBackup();
    for (int volta = 0; volta < tef::kMaximoCopiasSeguranca; ++volta) {
        const std::string nome = tef::PrimeiraCopiaLivre(pasta, Name, tef::kSufixoDesfazer);
        if (nome.empty()) {
            break;
        }
        try {
            if (tef::GravaSemSubstituir(conteudo, nome)) {
                return nome;
            }
        } catch (const EPdvTEFArquivo& e) {
            GravaLogSemFalha(Name + " " + e.what());
            break;
        }
        // Taken between the look and the write: the next free name.
    }
    return {};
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

TPdvTEFDClass::Guarda TPdvTEFDClass::GuardaRespostaSemCopia() {
    const std::string arquivo = FArqResp;
    if (!tef::ArquivoExiste(arquivo) || LeArquivoOuIsola(arquivo) != Leitura::Lido) {
        return Guarda::Retirada;
    }
    if (!FResp->TransacaoAprovada()) {
        FResp->Clear();
        return Guarda::Apagar;  // nothing to undo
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
        return Guarda::Apagar;  // its copy stands for it
    }
    GravaLogSemFalha(Name + " Resposta aprovada sem cópia de segurança: NSU " + resposta->NSU +
                     " (" + resposta->Header() + " " + std::to_string(resposta->ID()) +
                     "); será desfeita");
    if (const std::string nome = GravaRegistroDesfazer(resposta->Conteudo()); !nome.empty()) {
        platform::RemoveFile(arquivo);
        GravaLogSemFalha(Name + " Guardada para desfazer: " + nome);
        return Guarda::Retirada;
    }
    // The backup folder cannot take it: kept beside itself, under a name no request deletes.
    const std::string aoLado = arquivo + tef::kSufixoDesfazer;
    if (!tef::ArquivoExiste(aoLado) && platform::RenameFile(arquivo, aoLado)) {
        GravaLogSemFalha(Name + " Guardada para desfazer: " + aoLado);
        return Guarda::Retirada;
    }
    GravaLogSemFalha(Name + " Resposta aprovada não pôde ser guardada: " + arquivo);
    return Guarda::NaoGuardada;
}

void TPdvTEFDClass::DesfazerRegistrosGuardados() {
    const auto registros = ListaRegistrosDesfazer();
    if (!registros.empty()) {
        DesfazerArquivos(registros);
    }
}

bool TPdvTEFDClass::DesfazerAprovacao(const std::string& motivo) {
    const auto resposta = CopiaDaResposta();
    GravaLogSemFalha(Name + " Desfazendo a transação NSU " + resposta->NSU + ": " + motivo);
    // The record holds what an undo needs; an amount no sale can have would make it unreadable.
    TPdvTEFArquivo conteudo = resposta->Conteudo();
    if (!tef::CabeEmCentavos(resposta->ValorTotal)) {
        conteudo.GravaInformacao(campo::ValorTotal, 0, "");
    }
    const std::string registro = GravaRegistroDesfazer(conteudo);
    if (!registro.empty()) {
        platform::RemoveFile(FArqResp);  // the record stands for it now
    }
    const auto desfeita = Tenta("Desfazendo a transação NSU " + resposta->NSU, [&] {
        NCN(resposta->Rede, resposta->NSU, resposta->DocumentoVinculado, resposta->ValorTotal,
            resposta->Finalizacao);
    });
    if (desfeita != tef::Tentativa::Feita) {
        return false;  // the record (or the response file) stays for the next initialisation
    }
    if (!registro.empty()) {
        platform::RemoveFile(registro);
    }
    // Kept beside itself by the begin of the NCN, when no record could be written: done now.
    const std::string aoLado = FArqResp + tef::kSufixoDesfazer;
    if (tef::ArquivoExiste(aoLado) && LeArquivoOuIsola(aoLado) == Leitura::Lido &&
        MesmaTransacao(*FResp, *resposta)) {
        platform::RemoveFile(aoLado);
    }
    FResp->Clear();
    return true;
}

void TPdvTEFDClass::ConfirmarESolicitarImpressaoTransacoesPendentes() {
    auto& pendentes = FOwner.RespostasPendentes();
    pendentes.Clear();
    std::string nsus;
    for (const std::string& arquivo : ListaCopiasSeguranca()) {
        if (!tef::ArquivoExiste(arquivo) || LeArquivoOuIsola(arquivo) != Leitura::Lido ||
            !IdentificaTransacao(arquivo)) {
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
    // An approval in the response file that no copy describes becomes a record first: the undo
    // of another file would otherwise delete it at the begin of its request.
    GuardaRespostaSemCopia();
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
        // The gateway's own response file is undone as the gateway wrote it; a record of ours
        // must name its transaction.
        if (arquivo != FArqResp && !IdentificaTransacao(arquivo)) {
            continue;
        }
        auto resposta = CopiaDaResposta();
        if (AlgumaIgual(desfeitas, *resposta)) {
            // Another file of the same transaction was undone already.
            FResp->Clear();
            platform::RemoveFile(arquivo);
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
            resp.Conteudo().GravarArquivo(resp.ArqBackup(), true, tef::kModoCopia);
        }
        ApagaEVerifica(resp.ArqRespPendente);
    }
}
