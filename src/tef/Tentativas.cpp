/*
 * Runs one step up to a given number of times and logs each failed attempt with its number. It
 * stops at once when the gateway program does not answer, and it reports whether the step was
 * done, the gateway was gone, or every attempt failed.
 */
#include "tef/Tentativas.h"

#include <exception>

#include "tef/EPdvTEF.h"

namespace tef {

Tentativa TentaLimitado(const std::string& oque, const std::function<void()>& passo,
                        const std::function<void(const std::string&)>& log, int vezes) {
    // Counts from 1 so the logged "tentativa N de M" reads naturally. With `vezes` at 0 or less
    // the step never runs, and the result is Falhou after logging "desistindo depois de 0
    // tentativas".
    for (int tentativa = 1; tentativa <= vezes; ++tentativa) {
        try {
            passo();
            return Tentativa::Feita;
        } catch (const EPdvTEFDGPNaoResponde& e) {
            log(oque + ": " + e.what() + " Fica para a próxima inicialização.");
            return Tentativa::GPAusente;
        } catch (const std::exception& e) {
            log(oque + ": tentativa " + std::to_string(tentativa) + " de " + std::to_string(vezes) +
                " falhou: " + e.what());
        } catch (...) {
            log(oque + ": tentativa " + std::to_string(tentativa) + " de " + std::to_string(vezes) +
                " falhou");
        }
    }
    log(oque + ": desistindo depois de " + std::to_string(vezes) +
        " tentativas. Fica para a próxima inicialização.");
    return Tentativa::Falhou;
}

}  // namespace tef
