#pragma once

#include <QString>

class TfrmPrincipal;

namespace app {

class Desktop;

// For the documentation: once the event loop runs, saves the main window as
// `folder`/principal.png and the settings window as `folder`/configuracoes.png, then ends the
// program. scripts/screenshot.sh asks for it through TALVANE_SCREENSHOTS.
void SalvarTelasAoIniciar(Desktop& desktop, TfrmPrincipal& principal, const QString& folder);

}  // namespace app
