#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tef/support/Processo.h"

class TPdvTEFD;

namespace tefsupport {

// One request as the simulator's journal recorded it.
struct Requisicao {
    std::string Header, ID, NSU, Valor, Finalizacao;
};

// The gateway simulator running as a separate process on a gateway folder of the test's own
// (req/ and resp/ inside a fresh temporary folder). It polls every 5 ms, journals every request
// and keeps a copy of each one (in the folder named by TALVANE_TEF_REQUISICOES when that is set,
// where they outlive the test); `opcoes` are its command-line options ("--decline", ...).
class GpSimulator {
  public:
    // The program built beside the tests.
    static std::string Programa();

    explicit GpSimulator(std::vector<std::string> opcoes = {});
    // Ends the simulator (SIGTERM; Windows: its stop event) if it still runs.
    ~GpSimulator();
    GpSimulator(const GpSimulator&) = delete;
    GpSimulator& operator=(const GpSimulator&) = delete;

    // The gateway folder.
    const std::string& Pasta() const { return FPasta; }
    const support::TempDir& Dir() const { return FDir; }

    // Starts it again (after Parar) with other options, on the same folder and journal.
    void Iniciar(const std::vector<std::string>& opcoes);
    // Asks it to stop and waits; how it ended.
    Fim Parar();
    bool Rodando() const { return FProcesso != nullptr; }
    // Its process id while it runs.
    int Id() const { return FProcesso->Id(); }

    // Every request received so far, in order.
    std::vector<Requisicao> Diario() const;
    // The bytes of the n-th request received (1-based), as the system handed it over.
    std::string RequisicaoRecebida(int n) const;

    // Configurar(tef, Pasta()).
    void Configurar(TPdvTEFD& tef) const;

  private:
    support::TempDir FDir;
    std::string FPasta;
    std::string FDiario;
    std::string FRequisicoes;
    std::unique_ptr<Processo> FProcesso;
};

// The headers of the requests of a journal, in order ("ATV", "CRT", ...).
std::vector<std::string> Cabecalhos(const std::vector<Requisicao>& diario);
// The requests of a journal with this header, in order.
std::vector<Requisicao> Com(const std::vector<Requisicao>& diario, const std::string& header);

// Points the component's TEF Dial gateway at the gateway folder `pasta` and selects it, with the
// short look interval tests use (EsperaSleep 10 ms), a generous status wait (30 s) and no program
// to start; the backup copies go to `pasta` + "-backup" (created).
void Configurar(TPdvTEFD& tef, const std::string& pasta);

// Waits until `condicao` holds, up to `limiteMs`; false when it never did.
bool Aguarda(const std::function<bool()>& condicao, int limiteMs = 10000);

}  // namespace tefsupport
