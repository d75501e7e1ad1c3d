#include "app/Display.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

bool Definida(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

QtMessageHandler gHandlerAnterior = nullptr;

// Without a display Qt also warns that there is no desktop session and that the offscreen
// window cannot be raised; both only restate the line we print ourselves.
void SemAvisosDeDesktop(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
        text == QLatin1String("This plugin does not support raise()")) {
        return;
    }
    if (gHandlerAnterior != nullptr) {
        gHandlerAnterior(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
}

}  // namespace

bool SelecionarPlataformaSemTela() {
    if (Definida("DISPLAY") || Definida("WAYLAND_DISPLAY") || Definida("QT_QPA_PLATFORM")) {
        return false;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::fputs("talvane: no display found; running without windows (Qt offscreen platform)\n",
               stderr);
    static const bool instalado = [] {
        gHandlerAnterior = qInstallMessageHandler(SemAvisosDeDesktop);
        return true;
    }();
    (void)instalado;
    return true;
}

}  // namespace app
