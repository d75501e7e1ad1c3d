#include "app/ProgramContext.h"

#include "label/TPrintService.h"
#include "rest/TMyWebModule.h"
#include "store/ConnectionDefinition.h"
#include "store/ConnectionDefinitions.h"

#include <QtGlobal>

namespace app {

ProgramConfig ProgramConfig::DoAmbiente() {
    ProgramConfig config;
    config.caminhos = core::ProgramPaths::DoProcesso();
    config.porta = qEnvironmentVariable("TALVANE_PORT", config.porta);
    config.telas = qEnvironmentVariable("TALVANE_SCREENSHOTS");
    return config;
}

ProgramContext::ProgramContext(ProgramConfig config)
    : config_(std::move(config)), pagamentos_(config_.caminhos) {
    CreatePoolConnection();
}

ProgramContext::~ProgramContext() {
    store::ConnectionDefinitions::Clear();
}

rest::Services ProgramContext::Services() {
    rest::Services services;
    TTefService* pagamentos = &pagamentos_;
    services.Pagar = [pagamentos](const TOrdemTef& ordem) { return pagamentos->Pagar(ordem); };
    services.Consultar = [pagamentos](const std::string& numeroNf) {
        return pagamentos->Consultar(numeroNf);
    };
    services.Imprimir = [](const std::string& linha1, const std::string& linha2,
                           rest::Preview preview) {
        return TPrintService::Imprimir(
            linha1, linha2,
            preview == rest::Preview::Yes ? label::Preview::Yes : label::Preview::No);
    };
    return services;
}

web::WebModuleFactory ProgramContext::WebModuleClass() {
    return TMyWebModule::Class(Services(), sessions_);
}

}  // namespace app
