/*
 * Defines two program-wide path strings, each empty until something assigns it.
 */
#include "app/utils/StartupPaths.h"

std::string gPathSistema;
std::string gIniFile;
