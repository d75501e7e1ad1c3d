/*
 * Holds one process-wide web module factory: SetWebModuleClass replaces it and WebModuleClass
 * reads it; it stays default-constructed until the first set.
 */
#include "rest/WebModule.h"

#include <utility>

namespace rest {

namespace {

WebModuleFactory& Registered() {
    static WebModuleFactory factory;
    return factory;
}

}  // namespace

void SetWebModuleClass(WebModuleFactory factory) {
    Registered() = std::move(factory);
}

const WebModuleFactory& WebModuleClass() {
    return Registered();
}

}  // namespace rest
