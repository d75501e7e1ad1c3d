#pragma once

#include <string>

namespace core {

// Where the program's files are: fixed once at start-up and handed to what needs them.
struct ProgramPaths {
    // Folder of the executable (or the one TALVANE_FOLDER names), ending with the separator:
    // the settings, the logs, the payment journal and the TEF backup folder.
    std::string pastaSistema;
    // Korvel.ini in that folder: the TEF gateway's, the receipt printer's and the database's
    // settings (read only).
    std::string korvelIni;
    // The label settings file CONFIG.ini (see platform::ConfigIniPath).
    std::string configIni;

    // The paths of this process, from its executable's folder and its environment.
    static ProgramPaths DoProcesso();
};

// Makes `paths` what the views below show. Called on the main thread before any other thread
// starts (the program once, in main; a test in its fixture); they are only read afterwards.
void SetStartupPaths(const ProgramPaths& paths);

}  // namespace core

// Read-only views of the paths SetStartupPaths fixed, under the names the rest of the system
// knows them by (empty before).
// Folder of the executable, ending with the separator.
extern const std::string& gPathSistema;
// Full path of the label settings file CONFIG.ini.
extern const std::string& gIniFile;
// Full path of Korvel.ini: gPathSistema + "Korvel.ini".
extern const std::string& gPathIniFile;
