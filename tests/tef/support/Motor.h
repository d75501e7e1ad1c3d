#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "support/TempDir.h"
#include "tef/TPdvTEFD.h"
#include "tef/support/Gateway.h"
#include "tef/support/HostRoteirizado.h"

namespace tefsupport {

// The component with its scripted host and the gateway simulator, configured as the data module
// configures it (confirmation before the receipts, no automatic closing), with standing messages
// removed at once.
class MotorTest : public GatewayTest {
  public:
    // For the tables of cases, which prepare a test from outside it.
    std::vector<std::string>& LogDoTeste() { return log; }
    std::string PastaDeBackup() { return tef.PathBackup(); }

  protected:
    MotorTest() {
        tef.EsperaMinimaMensagemFinal = 0;
        tef.ConfirmarAntesDosComprovantes = true;
        tef.SetAutoFinalizarCupom(false);
        // One round of attempts at a confirmation: tests of a gateway that never acknowledges
        // it set a time of their own.
        tef.EsperaConfirmacao = 0;
    }

    // The simulator started and the component initialised with the sale free; what the host saw
    // so far is forgotten.
    void Pronto(const std::vector<std::string>& opcoes = {}) {
        Inicia(opcoes);
        tef.Inicializar(gpTefDial);
        host.Eventos.clear();
    }

    // A card sale of `valor` as the data module runs one: the sale in payment with the amount as
    // its subtotal, free again afterwards.
    bool Vende(double valor, const std::string& documento = "123456") {
        host.Estado = "P";
        host.SubTotal = Texto(valor);
        const bool aprovada = tef.CRT(valor, "01", documento, 0);
        host.Estado = "L";
        return aprovada;
    }

    static std::string Texto(double valor) {
        char texto[32];
        std::snprintf(texto, sizeof texto, "%.2f", valor);
        return texto;
    }

    // The headers of the requests the simulator received, in order ("ATV", "CRT", ...).
    std::vector<std::string> Headers() const { return Cabecalhos(sim->Diario()); }
    // The requests with this header, in order.
    std::vector<Requisicao> Pedidos(const std::string& header) const {
        return Com(sim->Diario(), header);
    }

    // The NSUs of the requests with this header, in order.
    std::vector<std::string> NSUs(const std::string& header) const;
    // How many TEF log lines hold `trecho`.
    size_t LinhasDeLog(const std::string& trecho) const;

    std::string Backup() { return tef.PathBackup(); }
    std::string NaPastaBackup(const std::string& nome) {
        return platform::JoinPath({Backup(), nome});
    }
    // The names in the backup folder, sorted.
    std::vector<std::string> ArquivosBackup();
    // A backup copy `nome` holding `linhas` (CR LF added).
    void GravaBackup(const std::string& nome, const std::vector<std::string>& linhas);

    HostRoteirizado host{tef};
};

}  // namespace tefsupport
