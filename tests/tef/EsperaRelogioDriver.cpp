// Runs the status wait of an activity check against a gateway folder where nothing answers, and
// prints how it went: "polls=N parede=S": the looks at the status file, and how far the wall
// clock moved during the wait (seconds). Run under the clock shim to see that a wall clock set
// forward or back mid-wait neither ends the wait early nor stretches it.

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
    int polls = 0;
    tef.OnAguardaResp = [&](const std::string&, int segundos, bool&) {
        polls += segundos >= 0 ? 1 : 0;
    };
    const auto antes = std::chrono::system_clock::now();
    try {
        tef.TEFDial().Inicializar();  // its activity check waits for a status that never comes
        std::puts("answered");
        return 1;
    } catch (const EPdvTEFDGPNaoResponde& e) {
        const auto parede = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now() - antes);
        std::printf("polls=%d parede=%lld\n%s\n", polls, static_cast<long long>(parede.count()),
                    e.what());
        return 0;
    }
}
