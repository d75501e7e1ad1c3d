// Talvane: the resident application server of the point-of-sale workstation.

#include "app/Application.h"
#include "app/Desktop.h"
#include "app/Display.h"
#include "app/FormStyle.h"
#include "app/ProgramContext.h"
#include "app/Screenshots.h"
#include "app/TfrmImpressoras.h"
#include "app/TfrmPrincipal.h"
#include "core/RequestLog.h"
#include "core/StartupPaths.h"
#include "http/HttpServerOptions.h"
#include "platform/TerminationSignals.h"
#include "store/ConnectionPool.h"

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
#include <utility>

namespace {

// How long the server's threads have, after its stop's own grace, to end before the program
// leaves what still runs behind.
constexpr std::chrono::seconds kServerThreadsEnd{2};

// Ends the process at once, its logs written out, without running the destructors and exit
// handlers that what it leaves behind would trip over.
[[noreturn]] void TerminarSemLimpeza(int result) {
    core::RequestLog::Flush();
    std::fflush(nullptr);
    std::_Exit(result);
}

}  // namespace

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

    // Everything the program runs on, fixed here while this is its only thread: the paths (also
    // as the read-only views gPathSistema, gIniFile and gPathIniFile), the payment service with
    // its first TEF data module, the database's connection definition and the logins.
    app::ProgramConfig config = app::ProgramConfig::DoAmbiente();
    core::SetStartupPaths(config.caminhos);
    int result = 0;
    {
        app::ProgramContext contexto(std::move(config));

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

        auto principal = std::make_unique<TfrmPrincipal>(desktop, contexto.WebModuleClass(),
                                                         arguments, contexto.Config().porta);
        frmPrincipal = principal.get();
        auto impressoras = std::make_unique<TfrmImpressoras>();
        frmImpressoras = impressoras.get();

        // Showing the window starts the server; without a display the window is shown off
        // screen, which starts it all the same.
        if (!frmPrincipal->Minimizado()) {
            frmPrincipal->show();
        }
        if (!contexto.Config().telas.isEmpty()) {
            app::SalvarTelasAoIniciar(desktop, *frmPrincipal, contexto.Config().telas);
        }
        result = app::Application::exec();
        // Whatever ended the loop ("Sair", a signal): a payment waiting for the gateway program
        // or the customer gives up its waits, so it is answered while the server stops.
        contexto.Pagamentos().Interromper();

        // The window stops the server in order: no new connections or requests, the requests
        // in progress finish and are answered within the stop's grace time.
        frmImpressoras = nullptr;
        impressoras.reset();
        frmPrincipal = nullptr;
        principal.reset();
        if (!web::WaitForServerThreads(kServerThreadsEnd)) {
            // A request outlasted the grace (a payment waiting for the customer, say): it still
            // uses the context, so nothing is torn down under it; the process ends here.
            TerminarSemLimpeza(result);
        }
        // Every thread the server started has ended: the context goes (the last TEF data
        // module, the logins, the pooled database connections) before the program ends.
    }
    if (store::AbandonedConnections() > 0) {
        // Connections lost to a database server that went away are left open; the Firebird
        // client's clean-up at exit trips over them, so the process ends without it.
        TerminarSemLimpeza(result);
    }
    return result;
}
