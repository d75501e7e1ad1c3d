#pragma once

#include <functional>
#include <string>

// Bounded attempts at one step of a confirmation, an undo or a deletion. The step is repeated
// while it fails, but only so often: a gateway program that is gone would otherwise hold the
// program for ever. What was not done stays on disk for the next initialisation.
namespace tef {

inline constexpr int kTentativasPorArquivo = 3;

enum class Tentativa {
    Feita,      // the step completed
    Falhou,     // every attempt failed
    GPAusente,  // the gateway program did not answer: later steps would only wait for it again
};

// Runs `passo` until it completes, at most `vezes` times. Each failure and the giving up go to
// `log` as lines beginning with `oque`; an EPdvTEFDGPNaoResponde ends the attempts at once.
Tentativa TentaLimitado(const std::string& oque, const std::function<void()>& passo,
                        const std::function<void(const std::string&)>& log,
                        int vezes = kTentativasPorArquivo);

}  // namespace tef
