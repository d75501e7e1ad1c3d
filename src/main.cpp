// Talvane: the resident application server of the point-of-sale workstation.

#include "app/Application.h"
#include "app/Desktop.h"
#include "app/Display.h"
#include "app/FormStyle.h"
#include "app/ProgramServices.h"
#include "app/Screenshots.h"
#include "app/TfrmImpressoras.h"
#include "app/TfrmPrincipal.h"
#include "core/RequestLog.h"
#include "http/HttpServerOptions.h"
#include "http/WebModule.h"
#include "platform/TerminationSignals.h"
#include "rest/TMyWebModule.h"
#include "store/ConnectionDefinition.h"
#include "store/ConnectionDefinitions.h"
#include "store/ConnectionPool.h"
#include "tef/TTefService.h"
#include "tef/TdmTEF.h"

#include <QSocketNotifier>
#include <QStringList>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

int main(int argc, char** argv) {
    // First of all, before any thread exists: SIGTERM and SIGINT end the program the way "Sair"
    // does, whatever handlers the database client library installs when it first connects.
    std::optional<platform::TerminationSignals> termination;
    try {
        termination.emplace();
    } catch (const std::exception& e) {
        std::cerr << "talvane: SIGTERM and SIGINT keep their default action: " << e.what() << '\n';
    }

    // Every connection the server holds is a descriptor: take all the system allows.
    if (rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    // The arguments as given: the application object takes Qt's own options out of argv.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    app::SelecionarPlataformaSemTela();

    CreatePoolConnection();
    // Every request is served by a TMyWebModule; their logins live in one store for the program.
    web::SessionStore sessions;
    const web::WebModuleFactory webModuleClass =
        TMyWebModule::Class(app::ProgramServices(), sessions);

    app::QtDesktop desktop;
    app::Application application(argc, argv, desktop);
    application.setWindowIcon(app::ProgramIcon());
    std::optional<QSocketNotifier> terminationNotifier;
    if (termination) {
        terminationNotifier.emplace(termination->Descriptor(), QSocketNotifier::Read);
        QObject::connect(&*terminationNotifier, &QSocketNotifier::activated, [&termination] {
            if (termination->Take() != 0) {
                // exit, not quit, as "Sair": the main window refuses to close and only hides.
                app::Application::exit(0);
            }
        });
    }

    // The port field starts at 5201; TALVANE_PORT puts another number there, for a second copy
    // on one machine (the tests run many side by side).
    const QString porta = qEnvironmentVariable("TALVANE_PORT", QStringLiteral("5201"));
    auto principal = std::make_unique<TfrmPrincipal>(desktop, webModuleClass, arguments, porta);
    frmPrincipal = principal.get();
    // The first TEF data module; the first payment replaces it.
    dmTEF = std::make_unique<TdmTEF>();
    auto impressoras = std::make_unique<TfrmImpressoras>();
    frmImpressoras = impressoras.get();

    // Showing the window starts the server; without a display the window is shown off screen,
    // which starts it all the same.
    if (!frmPrincipal->Minimizado()) {
        frmPrincipal->show();
    }
    if (const QString telas = qEnvironmentVariable("TALVANE_SCREENSHOTS"); !telas.isEmpty()) {
        app::SalvarTelasAoIniciar(desktop, *frmPrincipal, telas);
    }
    const int result = app::Application::exec();
    // Whatever ended the loop ("Sair", a signal): a payment waiting for the gateway program or
    // the customer gives up its waits, so it is answered while the server stops.
    TTefService::Interromper();

    // The window stops the server in order: no new connections or requests, the requests in
    // progress finish and are answered within the stop's grace time. Only then do the sessions,
    // the logs and the database connections go.
    frmImpressoras = nullptr;
    impressoras.reset();
    frmPrincipal = nullptr;
    principal.reset();
    if (!web::WaitForServerThreads(std::chrono::seconds(2))) {
        // A request outlasted the grace (a payment waiting for the customer, say): tearing down
        // under it would crash, so the process ends here, logs written out.
        core::RequestLog::Flush();
        std::fflush(nullptr);
        std::_Exit(result);
    }
    // The server is down: the last TEF data module and the pooled database connections go
    // before the program ends.
    dmTEF.reset();
    store::ConnectionDefinitions::Clear();
    if (store::AbandonedConnections() > 0) {
        // Connections lost to a database server that went away are left open; the Firebird
        // client's clean-up at exit trips over them, so the process ends without it.
        core::RequestLog::Flush();
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
