/*
 * Keeps the process's paths in one file-local ProgramPaths. The global references alias its
 * fields, so assigning through SetStartupPaths changes what they show. DoProcesso builds the value
 * from the executable's folder.
 */
#include "core/StartupPaths.h"

#include "platform/Paths.h"

namespace {

core::ProgramPaths gCaminhos;

}  // namespace

// These references are bound to the members once and never rebound; only the members' contents
// change.
const std::string& gPathSistema = gCaminhos.pastaSistema;
const std::string& gIniFile = gCaminhos.configIni;
const std::string& gPathIniFile = gCaminhos.korvelIni;

namespace core {

ProgramPaths ProgramPaths::DoProcesso() {
    ProgramPaths caminhos;
    caminhos.pastaSistema = platform::ExecutableFolder();
    // The name is appended with no separator, so the result lies inside the folder only when
    // pastaSistema ends with one.
    caminhos.korvelIni = caminhos.pastaSistema + "Korvel.ini";
    caminhos.configIni = platform::ConfigIniPath();
    return caminhos;
}

void SetStartupPaths(const ProgramPaths& paths) {
    gCaminhos = paths;
}

}  // namespace core
