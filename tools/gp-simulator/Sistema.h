#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// What the simulator asks of the system it runs on; posix/ and windows/ hold one each, chosen by
// CMake.
namespace gp {

// Set when the simulator is asked to stop.
extern std::atomic<bool> gParar;

// Sets gParar on SIGTERM and SIGINT (Windows: Ctrl+C, Ctrl+Break and the console's closing too).
void InstalaParada();

// This process's id.
int IdProcesso();

// Renames `de` to `para`, replacing a file there.
bool Renomeia(const std::string& de, const std::string& para);

// The bytes of the file at `caminho` and an identity of that very file, both from one opening:
// the system may replace the file between a look at its name and the reading, and a request
// taken under the identity of the file it replaced would be answered twice. A file already
// deleted when it was opened is no request any more: false.
bool LeComIdentidade(const std::string& caminho, std::string& bytes, std::string& identidade);

// Wakes when a folder changes, so that requests are answered as they arrive rather than on the
// next look; without notifications (inactive, none to be had, or Windows, where it polls) it only
// sleeps.
class Vigia {
  public:
    Vigia(const std::string& pasta, bool ativa);
    ~Vigia();
    Vigia(const Vigia&) = delete;
    Vigia& operator=(const Vigia&) = delete;

    // Up to `ms`, less when the folder changed (or we are asked to stop).
    void Espera(int ms);

  private:
    std::intptr_t fd_ = -1;
};

}  // namespace gp
