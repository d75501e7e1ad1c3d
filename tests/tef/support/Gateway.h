#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDDial.h"
#include "tef/support/GpSimulator.h"

namespace tefsupport {

// A component whose TEF Dial gateway talks to a simulator of the test's own, with its log lines
// collected.
class GatewayTest : public testing::Test {
  protected:
    GatewayTest() {
        tef.OnGravarLog = [this](TPdvTEFDTipo, const std::string& linha, bool&) {
            log.push_back(linha);
        };
    }

    void Inicia(const std::vector<std::string>& opcoes = {}) {
        sim = std::make_unique<GpSimulator>(opcoes);
        sim->Configurar(tef);
    }
    // Started and initialised (its first activity check answered).
    void IniciaEInicializa(const std::vector<std::string>& opcoes = {}) {
        Inicia(opcoes);
        Dial().Inicializar();
    }
    // The simulator started again with other options, the gateway staying initialised.
    void Reinicia(const std::vector<std::string>& opcoes) {
        sim->Parar();
        sim->Iniciar(opcoes);
    }

    TPdvTEFDDial& Dial() { return tef.TEFDial(); }

    bool Logou(const std::string& trecho) const {
        for (const std::string& linha : log) {
            if (linha.find(trecho) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // A sale of `valor` through the transport steps, its response read.
    void Venda(double valor) {
        Dial().IniciarRequisicao("CRT");
        Dial().Req().SetDocumentoVinculado("123456");
        Dial().Req().SetValorTotal(valor);
        Dial().Req().SetMoeda(0);
        Dial().AdicionarIdentificacao();
        Dial().FinalizarRequisicao();
        Dial().LerRespostaRequisicao();
    }

    // The simulator outlives the component, whose folder watches would otherwise keep the gateway
    // folder from going away on Windows.
    std::unique_ptr<GpSimulator> sim;
    TPdvTEFD tef;
    std::vector<std::string> log;
};

}  // namespace tefsupport
