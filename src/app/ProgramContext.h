#pragma once

#include <QString>

#include "core/StartupPaths.h"
#include "http/SessionStore.h"
#include "http/WebModule.h"
#include "rest/Services.h"
#include "tef/TTefService.h"

namespace app {

// The program's configuration, read once at start-up from its executable's folder and its
// environment.
struct ProgramConfig {
    core::ProgramPaths caminhos;
    // The port field's first text: 5201, or the number TALVANE_PORT gives (a second copy on one
    // machine; the tests run many side by side).
    QString porta = QStringLiteral("5201");
    // The folder TALVANE_SCREENSHOTS names: the windows are saved there as pictures once the
    // main window shows. Empty: none are.
    QString telas;

    static ProgramConfig DoAmbiente();
};

// What the program runs on, made once in main while the main thread is the only one, and handed
// down: its configuration, the payment service (which owns the TEF data module and the lock of
// the payment in progress), the connection definition of the database, the logins of the REST
// interface, and the web module class that serves requests with them. It must outlive the HTTP
// server and every request the server started.
class ProgramContext {
  public:
    // Registers the database's connection definition from `config`'s Korvel.ini.
    explicit ProgramContext(ProgramConfig config);
    // Drops the database's connection definition and its pooled connections.
    ~ProgramContext();
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    const ProgramConfig& Config() const { return config_; }
    TTefService& Pagamentos() { return pagamentos_; }

    // The payment and label services the controllers call, as this program runs them.
    rest::Services Services();
    // The web module class of the HTTP server: modules with these services and logins.
    web::WebModuleFactory WebModuleClass();

  private:
    const ProgramConfig config_;
    TTefService pagamentos_;
    web::SessionStore sessions_;
};

}  // namespace app
