// The TEF component (TPdvTEFD), split by subject over three files:
// - this one: its settings, the choice of gateway, the log, initialisation and the operations
//   it passes on to the selected gateway (TPdvTEFDClass);
// - TPdvTEFDPendentes.cpp: the pending responses (confirm, undo, delete, print the receipts);
// - TPdvTEFDHost.cpp: the host interface (messages, printer commands, questions about the sale).

#include "tef/TPdvTEFD.h"

#include <filesystem>

#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "tef/EPdvTEF.h"
#include "tef/LogTEF.h"
#include "tef/TPdvTEFDDial.h"

// Does nothing for an empty name. Otherwise it removes the file and throws if an entry of any kind
// is still there, whatever the removal reported.
void ApagaEVerifica(const std::string& Arquivo) {
    if (Arquivo.empty()) {
        return;
    }
    platform::RemoveFile(Arquivo);
    if (platform::StatusOf(Arquivo, false).kind != platform::EntryKind::Missing) {
        throw EPdvTEFArquivo("Erro ao apagar o arquivo:\r\n" + Arquivo);
    }
}

TPdvTEFDResp& RespostaPendente(const TPdvTEFRespostas& lista, int indice) {
    // dynamic_cast on a reference throws std::bad_cast when the element is not a TPdvTEFDResp.
    return dynamic_cast<TPdvTEFDResp&>(lista[indice]);
}

TPdvTEFD::TPdvTEFD() {
    // The dial gateway is always present: FTEFList owns it, and FTEFDial keeps a plain pointer
    // that stays valid as long as this object does.
    auto dial = std::make_unique<TPdvTEFDDial>(this);
    FTEFDial = dial.get();
    FTEFList.push_back(std::move(dial));
}

TPdvTEFD::~TPdvTEFD() = default;

void TPdvTEFD::SetGPAtual(TPdvTEFDTipo valor) {
    // Reselecting the current type does nothing, even when no gateway has been bound to it.
    if (valor == FGPAtual) {
        return;
    }
    // Only a type with a gateway in FTEFList can be selected, and FGPAtual and FGatewayAtual
    // change together.
    for (const auto& gateway : FTEFList) {
        if (gateway->Tipo() == valor) {
            FGPAtual = valor;
            FGatewayAtual = gateway.get();
            return;
        }
    }
    throw EPdvTEFDErro("Gerenciador Padrão não disponível: " + NomeTipo(valor));
}

namespace {

void ExigeSemPendentes(const TPdvTEFDRespostasPendentes& pendentes, const char* propriedade) {
    if (!pendentes.Empty()) {
        throw EPdvTEFDErro(std::string("Existem Respostas Pendentes. Não é possível alterar \"") +
                           propriedade + "\"");
    }
}

}  // namespace

void TPdvTEFD::SetAutoEfetuarPagamento(bool valor) {
    // Assigning the current value is accepted even with pending responses; only a real change is
    // checked.
    if (valor != FAutoEfetuarPagamento) {
        ExigeSemPendentes(FRespostasPendentes, "AutoEfetuarPagamento");
        FAutoEfetuarPagamento = valor;
    }
}

void TPdvTEFD::SetAutoFinalizarCupom(bool valor) {
    if (valor != FAutoFinalizarCupom) {
        ExigeSemPendentes(FRespostasPendentes, "AutoFinalizarCupom");
        FAutoFinalizarCupom = valor;
    }
}

void TPdvTEFD::SetMultiplosCartoes(bool valor) {
    if (valor != FMultiplosCartoes) {
        ExigeSemPendentes(FRespostasPendentes, "MultiplosCartoes");
        FMultiplosCartoes = valor;
    }
}

void TPdvTEFD::SetNumeroMaximoCartoes(int valor) {
    // Negative counts are stored as 0.
    FNumeroMaximoCartoes = valor < 0 ? 0 : valor;
}

void TPdvTEFD::SetEsperaSleep(int valor) {
    // An out-of-range value throws and leaves the previous value in place.
    if (valor < 10) {
        throw EPdvTEFDErro("Valor mínimo de EsperaSleep deve ser: 10");
    }
    if (valor > 500) {
        throw EPdvTEFDErro("Valor máximo de EsperaSleep deve ser: 500");
    }
    FEsperaSleep = valor;
}

void TPdvTEFD::SetEsperaSTS(int valor) {
    for (const auto& gateway : FTEFList) {
        // Only gateways still holding the component's previous value follow the change, so a value
        // set on a gateway directly is kept. For example, with FEsperaSTS at 7, a gateway at 7
        // gets the new value and one at 10 keeps 10.
        if (gateway->EsperaSTS == FEsperaSTS) {
            gateway->EsperaSTS = valor;
        }
    }
    FEsperaSTS = valor;
}

void TPdvTEFD::SetNumVias(int valor) {
    for (const auto& gateway : FTEFList) {
        // Same rule as EsperaSTS: a gateway with its own number of copies keeps it.
        if (gateway->NumVias() == FNumVias) {
            gateway->SetNumVias(valor);
        }
    }
    FNumVias = valor;
}

void TPdvTEFD::SetArqLOG(const std::string& valor) {
    for (const auto& gateway : FTEFList) {
        // Same rule: a gateway with a log file of its own keeps it.
        if (gateway->ArqLOG() == FArqLOG) {
            gateway->SetArqLOG(valor);
        }
    }
    FArqLOG = valor;
}

const std::string& TPdvTEFD::PathBackup() {
    // Chosen on first read, from the executable's folder, and kept from then on.
    if (FPathBackup.empty()) {
        FPathBackup = platform::ExecutableFolder() + "TEF";
    }
    return FPathBackup;
}

void TPdvTEFD::SetPathBackup(const std::string& valor) {
    // Refused only while the selected gateway is initialised; with none selected, it can always
    // change.
    if (FGatewayAtual != nullptr && FGatewayAtual->Inicializado()) {
        throw EPdvTEFDErro("PathBackup não pode ser modificado com o PdvTEFD Inicializado");
    }
    std::string pasta = tef::Trim(valor);
    // One trailing separator is dropped unless it is the whole text, so "/" stays while
    // "/tmp/TEF/" becomes "/tmp/TEF".
    if (pasta.size() > 1 && platform::LastSeparator(pasta) == pasta.size() - 1) {
        pasta.pop_back();
    }
    FPathBackup = pasta;
}

namespace {

TPdvTEFDClass& Exige(TPdvTEFDClass* gateway, TPdvTEFDTipo tipo) {
    // Throws when no gateway is selected, naming the type that FGPAtual holds.
    if (gateway == nullptr) {
        throw EPdvTEFDErro("Gerenciador Padrão não disponível: " + NomeTipo(tipo));
    }
    return *gateway;
}

}  // namespace

TPdvTEFDClass& TPdvTEFD::Gateway() const {
    return Exige(FGatewayAtual, FGPAtual);
}

void TPdvTEFD::SelecionaSeDado(TPdvTEFDTipo GP) {
    // gpNenhum keeps the current selection.
    if (GP != gpNenhum) {
        SetGPAtual(GP);
    }
}

TPdvTEFDReq& TPdvTEFD::Req() const {
    return Gateway().Req();
}

TPdvTEFDResp& TPdvTEFD::Resp() const {
    return Gateway().Resp();
}

bool TPdvTEFD::AguardandoResposta() const {
    // Returns false instead of throwing when no gateway is selected.
    return FGatewayAtual != nullptr && FGatewayAtual->AguardandoResposta();
}

// The file names of the current gateway when it exchanges files (every gateway here does).
std::string TPdvTEFD::ArqReq() const {
    return FGatewayAtual != nullptr ? FGatewayAtual->ArqReq() : std::string();
}
std::string TPdvTEFD::ArqResp() const {
    return FGatewayAtual != nullptr ? FGatewayAtual->ArqResp() : std::string();
}
std::string TPdvTEFD::ArqSTS() const {
    return FGatewayAtual != nullptr ? FGatewayAtual->ArqSTS() : std::string();
}
std::string TPdvTEFD::ArqTemp() const {
    return FGatewayAtual != nullptr ? FGatewayAtual->ArqTemp() : std::string();
}
std::string TPdvTEFD::GPExeName() const {
    return FGatewayAtual != nullptr ? FGatewayAtual->GPExeName() : std::string();
}

void TPdvTEFD::SetEstadoReq(TPdvTEFDReqEstado valor) {
    // The event fires only on a real change.
    if (valor == FEstadoReq) {
        return;
    }
    FEstadoReq = valor;
    if (OnMudaEstadoReq) {
        OnMudaEstadoReq(valor);
    }
}

void TPdvTEFD::SetEstadoResp(TPdvTEFDRespEstado valor) {
    if (valor == FEstadoResp) {
        return;
    }
    FEstadoResp = valor;
    if (OnMudaEstadoResp) {
        OnMudaEstadoResp(valor);
    }
}

std::string TPdvTEFD::NomeGP() const {
    return FGatewayAtual != nullptr ? FGatewayAtual->Name : std::string();
}

void TPdvTEFD::GravaLog(const std::string& ALogLine) {
    // With a gateway selected, that gateway does the logging, and the event below is not raised
    // here.
    if (FGatewayAtual != nullptr) {
        FGatewayAtual->GravaLog(ALogLine);
        return;
    }
    bool tratado = false;
    if (OnGravarLog) {
        // The handler sets tratado to keep the line out of FArqLOG.
        OnGravarLog(FGPAtual, ALogLine, tratado);
    }
    if (!tratado && !FArqLOG.empty()) {
        tef::AnexaLinhaLog(FArqLOG, ALogLine);
    }
}

void TPdvTEFD::GravaLogSemFalha(const std::string& ALogLine) noexcept {
    // For callers that must not throw; any logging failure, not only a std::exception, is dropped.
    try {
        GravaLog(ALogLine);
    } catch (...) {
    }
}

// ---- Life cycle

void TPdvTEFD::Inicializar(TPdvTEFDTipo GP) {
    // Every required event is checked before anything is created or initialised.
    const auto exige = [](bool programado, const char* evento) {
        if (!programado) {
            throw EPdvTEFDErro(std::string("Evento \"") + evento + "\" não programado");
        }
    };
    exige(static_cast<bool>(OnExibeMsg), "OnExibeMsg");
    exige(static_cast<bool>(OnComandaECF), "OnComandaECF");
    // OnAguardaResp is required only when CliSiTef is named explicitly.
    if (GP == gpCliSiTef) {
        exige(static_cast<bool>(OnAguardaResp), "OnAguardaResp");
    }
    exige(static_cast<bool>(OnComandaECFAbreVinculado), "OnComandaECFAbreVinculado");
    exige(static_cast<bool>(OnComandaECFImprimeVia), "OnComandaECFImprimeVia");
    exige(static_cast<bool>(OnInfoECF), "OnInfoECF");

    const std::string pasta = PathBackup();
    std::error_code erro;
    // The error_code overloads report errors instead of throwing; the second check covers both a
    // failed creation and a path that exists as a file.
    if (!std::filesystem::is_directory(pasta, erro)) {
        std::filesystem::create_directories(pasta, erro);
    }
    if (!std::filesystem::is_directory(pasta, erro)) {
        throw EPdvTEFDErro("Diretório de Backup não existente:\r\n" + pasta);
    }

    if (GP != gpNenhum) {
        // Naming a type selects it first, so it stays selected even after a failure.
        SetGPAtual(GP);
        TPdvTEFDClass& gateway = Gateway();
        // On any exception the gateway is uninitialised before the exception continues, and
        // Habilitado is set only after success.
        try {
            gateway.Inicializar();
            gateway.Habilitado = true;
        } catch (...) {
            gateway.DesInicializar();
            throw;
        }
        return;
    }
    std::string erros;
    // Without a type, every enabled gateway is tried. Each failure is undone and its message added
    // to one joined exception; exceptions that are not std::exception are not caught.
    for (const auto& gateway : FTEFList) {
        if (!gateway->Habilitado) {
            continue;
        }
        try {
            gateway->Inicializar();
        } catch (const std::exception& e) {
            gateway->DesInicializar();
            erros += std::string(e.what()) + "\r\n";
        }
    }
    if (!erros.empty()) {
        throw EPdvTEFDErro(erros);
    }
}

void TPdvTEFD::DesInicializar(TPdvTEFDTipo GP) {
    if (GP != gpNenhum) {
        // With a type, only that gateway is uninitialised, whether or not it is enabled.
        SetGPAtual(GP);
        Gateway().DesInicializar();
        return;
    }
    for (const auto& gateway : FTEFList) {
        if (gateway->Habilitado) {
            gateway->DesInicializar();
        }
    }
}

bool TPdvTEFD::Inicializado(TPdvTEFDTipo GP) {
    // Asking with a type also selects it, and throws if that type has no gateway.
    SelecionaSeDado(GP);
    return FGatewayAtual != nullptr && FGatewayAtual->Inicializado();
}

void TPdvTEFD::AtivarGP(TPdvTEFDTipo GP) {
    if (GP != gpNenhum) {
        SetGPAtual(GP);
        // With a type, only that gateway is activated, whether or not it is enabled.
        Gateway().AtivarGP();
        return;
    }
    for (const auto& gateway : FTEFList) {
        if (gateway->Habilitado) {
            gateway->AtivarGP();
        }
    }
}

// ---- Transactions

void TPdvTEFD::ATV(TPdvTEFDTipo GP) {
    SelecionaSeDado(GP);
    Gateway().ATV();
}

bool TPdvTEFD::ADM(TPdvTEFDTipo GP) {
    SelecionaSeDado(GP);
    return Gateway().ADM();
}

bool TPdvTEFD::CRT(double Valor, const std::string& IndiceFPG_ECF,
                   const std::string& DocumentoVinculado, int Moeda) {
    // Uses the selected gateway; unlike ATV and ADM, this takes no type to select.
    return Gateway().CRT(Valor, IndiceFPG_ECF, DocumentoVinculado, Moeda);
}

bool TPdvTEFD::CHQ(double Valor, const std::string& IndiceFPG_ECF,
                   const std::string& DocumentoVinculado, const std::string& CMC7, char TipoPessoa,
                   const std::string& DocumentoPessoa, tef::TDateTime DataCheque,
                   const std::string& Banco, const std::string& Agencia,
                   const std::string& AgenciaDC, const std::string& Conta,
                   const std::string& ContaDC, const std::string& Cheque,
                   const std::string& ChequeDC, const std::string& Compensacao) {
    return Gateway().CHQ(Valor, IndiceFPG_ECF, DocumentoVinculado, CMC7, TipoPessoa,
                         DocumentoPessoa, DataCheque, Banco, Agencia, AgenciaDC, Conta, ContaDC,
                         Cheque, ChequeDC, Compensacao);
}

// The component takes the finalisation before the linked document, the gateway the other way
// round: the arguments are passed on by what they mean.
void TPdvTEFD::CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                   const std::string& DocumentoVinculado) {
    Gateway().CNF(Rede, NSU, DocumentoVinculado, Finalizacao);
}

void TPdvTEFD::NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                   double Valor, const std::string& DocumentoVinculado) {
    Gateway().NCN(Rede, NSU, DocumentoVinculado, Valor, Finalizacao);
}

bool TPdvTEFD::CNC(const std::string& Rede, const std::string& NSU,
                   tef::TDateTime DataHoraTransacao, double Valor,
                   const std::string& CodigoAutorizacaoTransacao) {
    return Gateway().CNC(Rede, NSU, DataHoraTransacao, Valor, CodigoAutorizacaoTransacao);
}

bool TPdvTEFD::PRE(double Valor, const std::string& DocumentoVinculado, int Moeda) {
    return Gateway().PRE(Valor, DocumentoVinculado, Moeda);
}

bool TPdvTEFD::CDP(const std::string& EntidadeCliente, std::string& Resposta) {
    // Cleared first, so the caller never sees a previous answer, even when the call throws.
    Resposta.clear();
    return Gateway().CDP(EntidadeCliente, Resposta);
}

void TPdvTEFD::ExibirMensagemPinPad(const std::string& MsgPinPad) {
    Gateway().ExibirMensagemPinPad(MsgPinPad);
}
