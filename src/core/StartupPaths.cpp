#include "core/StartupPaths.h"

std::string gPathSistema;
std::string gIniFile;
