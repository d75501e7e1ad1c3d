/*
 * Runs the gateway simulator as a child process on a folder inside the test's temporary folder,
 * and reads back what it recorded. Iniciar builds its command line and returns only once the
 * simulator's pid file appears. Parar ends it and drops the process, so Iniciar may run again on
 * the same folder and journal. Diario parses the tab-separated journal, RequisicaoRecebida finds a
 * saved request by its number, and Configurar points a component at the folder.
 */
#include "tef/support/GpSimulator.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/Paths.h"
#include "support/Eventually.h"
#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDDial.h"

namespace tefsupport {

bool Aguarda(const std::function<bool()>& condicao, int limiteMs) {
    return support::Eventually(condicao, std::chrono::milliseconds(limiteMs),
                               std::chrono::milliseconds(5));
}

std::string GpSimulator::Programa() {
    return GP_SIMULATOR;
}

// These initialisers read FDir, which works because FDir is declared before them in the class and
// so is constructed first.
GpSimulator::GpSimulator(std::vector<std::string> opcoes)
    : FPasta(FDir.File("tef_dial")),
      FDiario(FDir.File("journal.txt")),
      FRequisicoes(FDir.File("requests")) {
    // Copies of the requests kept beyond the test, to set those of two systems side by side.
    if (const std::string pasta = platform::EnvironmentVariable("TALVANE_TEF_REQUISICOES");
        !pasta.empty()) {
        FRequisicoes = pasta;
    }
    Iniciar(opcoes);
}

GpSimulator::~GpSimulator() {
    if (FProcesso != nullptr) {
        Parar();
    }
}

void GpSimulator::Iniciar(const std::vector<std::string>& opcoes) {
    // Parar must come before a second Iniciar.
    if (FProcesso != nullptr) {
        throw std::logic_error("the simulator already runs");
    }
    const std::string pid = FDir.File("gp-simulator.pid");
    // A pid file left by an earlier run would end the wait below at once, before the new process
    // is serving.
    std::filesystem::remove(pid);
    std::vector<std::string> args = {Programa(),   "--poll",     "5",
                                     "--journal",  FDiario,      "--save-requests",
                                     FRequisicoes, "--pid-file", pid};
    args.insert(args.end(), opcoes.begin(), opcoes.end());
    args.push_back(FPasta);
    FProcesso = std::make_unique<Processo>(args);
    // Serving once its pid file is there (written after req/ and resp/ were made).
    if (!Aguarda([&] { return std::filesystem::exists(pid); })) {
        // Stopped before throwing, so no simulator outlives the failed start.
        Parar();
        throw std::runtime_error("the simulator did not come up");
    }
}

Fim GpSimulator::Parar() {
    if (FProcesso == nullptr) {
        // A simulator that is not running yields the default Fim: saiu false, codigo -1, morto
        // false.
        return {};
    }
    const Fim fim = FProcesso->Parar(10000);
    // Emptying the pointer makes Rodando false and lets Iniciar start it again.
    FProcesso.reset();
    return fim;
}

std::vector<Requisicao> GpSimulator::Diario() const {
    std::vector<Requisicao> linhas;
    // A journal that does not exist yet gives an empty list, not an error.
    std::ifstream entrada(FDiario);
    std::string linha;
    while (std::getline(entrada, linha)) {
        std::vector<std::string> colunas;
        std::stringstream partes(linha);
        std::string coluna;
        while (std::getline(partes, coluna, '\t')) {
            colunas.push_back(coluna);
        }
        // Short lines are padded with empty columns and extra ones are dropped. For example,
        // "ATV\t17" gives Header "ATV", ID "17" and empty NSU, Valor and Finalizacao.
        colunas.resize(5);
        linhas.push_back({colunas[0], colunas[1], colunas[2], colunas[3], colunas[4]});
    }
    return linhas;
}

std::vector<std::string> Cabecalhos(const std::vector<Requisicao>& diario) {
    std::vector<std::string> cabecalhos;
    for (const Requisicao& r : diario) {
        cabecalhos.push_back(r.Header);
    }
    return cabecalhos;
}

std::vector<Requisicao> Com(const std::vector<Requisicao>& diario, const std::string& header) {
    std::vector<Requisicao> achadas;
    for (const Requisicao& r : diario) {
        if (r.Header == header) {
            achadas.push_back(r);
        }
    }
    return achadas;
}

std::string GpSimulator::RequisicaoRecebida(int n) const {
    char prefixo[16];
    // For example, n = 3 gives "0003-". The first file in directory order whose name starts with
    // it is returned.
    std::snprintf(prefixo, sizeof prefixo, "%04d-", n);
    for (const auto& entrada : std::filesystem::directory_iterator(FRequisicoes)) {
        if (entrada.path().filename().string().rfind(prefixo, 0) == 0) {
            return support::ReadFile(entrada.path());
        }
    }
    throw std::runtime_error("no request " + std::to_string(n));
}

void GpSimulator::Configurar(TPdvTEFD& tef) const {
    tefsupport::Configurar(tef, FPasta);
}

void Configurar(TPdvTEFD& tef, const std::string& pasta) {
    // The default wait used by tests that need no gateway program.
    tef.SetGPAtual(gpTefDial);
    tef.SetEsperaSleep(10);
    // Generous: a simulator that answers is never taken for one that does not because the
    // machine is busy. Tests of a silent gateway set their own, shorter wait.
    tef.SetEsperaSTS(30);
    tef.TEFDial().DefinirPasta(pasta);
    // Backup copies beside the gateway folder, never beside the test program.
    const std::string backup = pasta + "-backup";
    std::filesystem::create_directories(backup);
    tef.SetPathBackup(backup);
    tef.TEFDial().SetGPExeName("");
    tef.TEFDial().AutoAtivarGP = false;
}

}  // namespace tefsupport
