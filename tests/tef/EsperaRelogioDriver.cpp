// Runs the status wait of an activity check against a gateway folder where nothing answers, and
// prints how it went: "parede=S espera=MS": how far the wall clock moved during the wait
// (seconds) and how long the wait took on the monotonic clock (milliseconds). Run under the clock
// shim to see that a wall clock set forward or back mid-wait neither ends the wait early nor
// stretches it.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDDial.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    TPdvTEFD tef;
    tef.SetGPAtual(gpTefDial);
    tef.SetEsperaSleep(10);
    tef.SetEsperaSTS(1);
    tef.TEFDial().DefinirPasta(argv[1]);
    tef.TEFDial().AutoAtivarGP = false;
    const auto antes = std::chrono::system_clock::now();
    const auto inicio = std::chrono::steady_clock::now();
    try {
        tef.TEFDial().Inicializar();  // its activity check waits for a status that never comes
        std::puts("answered");
        return 1;
    } catch (const EPdvTEFDGPNaoResponde& e) {
        const auto parede = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now() - antes);
        const auto espera = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - inicio);
        std::printf("parede=%lld espera=%lld\n%s\n", static_cast<long long>(parede.count()),
                    static_cast<long long>(espera.count()), e.what());
        return 0;
    }
}
