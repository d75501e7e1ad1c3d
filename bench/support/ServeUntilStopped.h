#pragma once

#include "http/WebModule.h"

namespace bench {

// Serves HTTP on `port` (all local addresses) with the web module class `factory` until the
// process gets SIGINT or SIGTERM, then stops the server. Prints "listening on port N" once the
// port accepts connections. Call it from main before any other thread starts: it blocks the
// two signals for the whole process. Returns the process's exit code (1 when the port is taken).
int ServeUntilStopped(int port, web::WebModuleFactory factory);

}  // namespace bench
