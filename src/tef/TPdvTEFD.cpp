#include "tef/TPdvTEFD.h"

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "platform/NumberFormat.h"
#include "platform/Process.h"
#include "tef/EPdvTEF.h"
#include "tef/LogTEF.h"
#include "tef/TPdvTEFDDial.h"

void ApagaEVerifica(const std::string& Arquivo) {
    if (Arquivo.empty()) {
        return;
    }
    ::unlink(Arquivo.c_str());
    struct stat st {};
    if (::lstat(Arquivo.c_str(), &st) == 0) {
        throw EPdvTEFArquivo("Erro ao apagar o arquivo:\r\n" + Arquivo);
    }
}

TPdvTEFD::TPdvTEFD() {
    auto dial = std::make_unique<TPdvTEFDDial>(this);
    FTEFDial = dial.get();
    FTEFList.push_back(std::move(dial));
}

TPdvTEFD::~TPdvTEFD() = default;

void TPdvTEFD::SetGPAtual(TPdvTEFDTipo valor) {
    if (valor == FGPAtual) {
        return;
    }
    for (const auto& gateway : FTEFList) {
        if (gateway->Tipo() == valor) {
            FGPAtual = valor;
            FGatewayAtual = gateway.get();
            return;
        }
    }
    throw EPdvTEFDErro("Gerenciador Padrão não disponível: " + NomeTipo(valor));
}

void TPdvTEFD::SetEsperaSleep(int valor) {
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
        if (gateway->EsperaSTS == FEsperaSTS) {
            gateway->EsperaSTS = valor;
        }
    }
    FEsperaSTS = valor;
}

void TPdvTEFD::SetNumVias(int valor) {
    for (const auto& gateway : FTEFList) {
        if (gateway->NumVias() == FNumVias) {
            gateway->SetNumVias(valor);
        }
    }
    FNumVias = valor;
}

void TPdvTEFD::SetArqLOG(const std::string& valor) {
    for (const auto& gateway : FTEFList) {
        if (gateway->ArqLOG() == FArqLOG) {
            gateway->SetArqLOG(valor);
        }
    }
    FArqLOG = valor;
}

void TPdvTEFD::SetMultiplosCartoes(bool valor) {
    if (valor == FMultiplosCartoes) {
        return;
    }
    if (!FRespostasPendentes.Empty()) {
        throw EPdvTEFDErro(
            "Existem Respostas Pendentes. Não é possível alterar \"MultiplosCartoes\"");
    }
    FMultiplosCartoes = valor;
}

namespace {

TPdvTEFDClass& Exige(TPdvTEFDClass* gateway, TPdvTEFDTipo tipo) {
    if (gateway == nullptr) {
        throw EPdvTEFDErro("Gerenciador Padrão não disponível: " + NomeTipo(tipo));
    }
    return *gateway;
}

}  // namespace

TPdvTEFDReq& TPdvTEFD::Req() const {
    return Exige(FGatewayAtual, FGPAtual).Req();
}

TPdvTEFDResp& TPdvTEFD::Resp() const {
    return Exige(FGatewayAtual, FGPAtual).Resp();
}

bool TPdvTEFD::AguardandoResposta() const {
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
    if (FGatewayAtual != nullptr) {
        FGatewayAtual->GravaLog(ALogLine);
        return;
    }
    bool tratado = false;
    if (OnGravarLog) {
        OnGravarLog(FGPAtual, ALogLine, tratado);
    }
    if (!tratado && !FArqLOG.empty()) {
        tef::AnexaLinhaLog(FArqLOG, ALogLine);
    }
}

int TPdvTEFD::DoExibeMsg(TPdvTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                         bool ManterTempoMinimo) {
    GravaLog(NomeGP() + " DoExibeMsg: Oper: " + NomeTipo(Operacao) + " Mensagem: " + Mensagem);
    auto& inicio = Operacao == opmExibirMsgCliente ? TempoInicialMensagemCliente
                                                   : TempoInicialMensagemOperador;
    if (inicio != std::chrono::steady_clock::time_point{}) {
        AguardarTempoMinimoDeExibicao(inicio);
    }
    if (Operacao == opmOK || Operacao == opmYesNo || Operacao == opmDestaqueVia) {
        RestaurarFocoAplicacao();
    }
    const bool desbloqueia = FTecladoBloqueado && (Operacao == opmOK || Operacao == opmYesNo);
    if (desbloqueia) {
        BloquearMouseTeclado(false);
    }
    int resposta = 0;
    try {
        if (OnExibeMsg) {
            OnExibeMsg(Operacao, Mensagem, resposta);
        }
    } catch (...) {
        if (desbloqueia) {
            BloquearMouseTeclado(true);
        }
        throw;
    }
    if (desbloqueia) {
        BloquearMouseTeclado(true);
    }
    inicio = ManterTempoMinimo ? std::chrono::steady_clock::now()
                               : std::chrono::steady_clock::time_point{};
    return resposta;
}

void TPdvTEFD::AguardarTempoMinimoDeExibicao(std::chrono::steady_clock::time_point TempoInicial) {
    const auto decorridos = [&] {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::steady_clock::now() - TempoInicial)
                                    .count());
    };
    for (int segundos = decorridos(); EsperaMinimaMensagemFinal > segundos;
         segundos = decorridos()) {
        GravaLog(NomeGP() + " AguardarTempoMinimoDeExibicao: " +
                 platform::FormatFloat("###.##", segundos) + " segundos");
        if (OnAguardaResp) {
            bool interromper = false;
            OnAguardaResp("TempoMinimoMensagemFinal", segundos, interromper);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(FEsperaSleep));
    }
}

void TPdvTEFD::BloquearMouseTeclado(bool Bloqueia) {
    FTecladoBloqueado = Bloqueia;
    GravaLog(std::string("BloquearMouseTeclado: ") + (Bloqueia ? "SIM" : "NAO"));
    bool tratado = false;
    if (OnBloqueiaMouseTeclado) {
        OnBloqueiaMouseTeclado(Bloqueia, tratado);
    }
    if (!Bloqueia) {
        LimparTeclado();
    }
    if (!tratado) {
        platform::BlockInput(Bloqueia);
    }
}

void TPdvTEFD::LimparTeclado() {
    bool tratado = false;
    if (OnLimpaTeclado) {
        OnLimpaTeclado(tratado);
    }
}

void TPdvTEFD::RestaurarFocoAplicacao() {
    bool tratado = false;
    if (OnRestauraFocoAplicacao) {
        OnRestauraFocoAplicacao(tratado);
    }
}
