#include "app/Display.h"

#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

bool Definida(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool SelecionarPlataformaSemTela() {
    if (Definida("DISPLAY") || Definida("WAYLAND_DISPLAY") || Definida("QT_QPA_PLATFORM")) {
        return false;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::fputs("talvane: no display found; running without windows (Qt offscreen platform)\n",
               stderr);
    return true;
}

}  // namespace app
