#pragma once

#include <string>

// Process-wide paths fixed on the main thread when the main window is created and
// only read afterwards.

// Folder of the executable, ending with the separator.
extern std::string gPathSistema;
// Full path of the label settings file CONFIG.ini (see platform::ConfigIniPath).
extern std::string gIniFile;
