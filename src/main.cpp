// Talvane: the resident application server of the point-of-sale workstation.

#include "app/Application.h"
#include "app/Display.h"
#include "app/FormStyle.h"
#include "app/Screenshots.h"
#include "app/TfrmImpressoras.h"
#include "app/TfrmPrincipal.h"
#include "rest/TMyWebModule.h"
#include "rest/WebModule.h"
#include "store/ConnectionDefinition.h"

#include <QStringList>

#include <memory>

int main(int argc, char** argv) {
    // The arguments as given: the application object takes Qt's own options out of argv.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    app::SelecionarPlataformaSemTela();

    CreatePoolConnection();
    rest::SetWebModuleClass([] { return std::make_unique<TMyWebModule>(); });

    app::Application application(argc, argv);
    application.setWindowIcon(app::ProgramIcon());

    auto principal = std::make_unique<TfrmPrincipal>(arguments);
    frmPrincipal = principal.get();
    auto impressoras = std::make_unique<TfrmImpressoras>();
    frmImpressoras = impressoras.get();

    // Showing the window starts the server; without a display the window is shown off screen,
    // which starts it all the same.
    if (!frmPrincipal->Minimizado()) {
        frmPrincipal->show();
    }
    if (const QString telas = qEnvironmentVariable("TALVANE_SCREENSHOTS"); !telas.isEmpty()) {
        app::SalvarTelasAoIniciar(*frmPrincipal, telas);
    }
    const int result = app::Application::exec();

    frmImpressoras = nullptr;
    impressoras.reset();
    frmPrincipal = nullptr;
    principal.reset();
    return result;
}
