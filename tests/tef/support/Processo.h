#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The tests' child processes, per system (posix/ and windows/, chosen by CMake).
namespace tefsupport {

// How a child process ended.
struct Fim {
    bool saiu = false;  // it returned from main or called exit: `codigo` holds its exit code
    int codigo = -1;
    bool morto = false;  // killed from outside, or by MorreAgora (SIGKILL; Windows: terminated)
};

// A program started without a shell; killed, if it still runs, when this is destroyed.
class Processo {
  public:
    // Starts args[0] with `args`; throws std::runtime_error when it cannot.
    explicit Processo(const std::vector<std::string>& args);
    ~Processo();
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    int Id() const { return FId; }
    // Asks it to stop (SIGTERM; Windows: the simulator's stop event) and waits up to `limiteMs`,
    // then kills it; how it ended.
    Fim Parar(int limiteMs);
    // Waits until it ends.
    Fim Espera();

  private:
    int FId = -1;
    std::intptr_t FHandle = -1;
    bool FTerminado = false;
    Fim FFim;
};

// Asks the process `pid` (not necessarily a child of ours) to stop, as Processo::Parar does.
void PedeParada(int pid);

// Whether process `pid` still runs (a zombie no longer counts).
bool ProcessoVivo(int pid);

// The id of a process that has ended (a child started and waited for).
int IdDeProcessoTerminado();

// Ends this process at once, as a kill from outside would: nothing flushed, nothing cleaned up.
[[noreturn]] void MorreAgora();

}  // namespace tefsupport
