#pragma once

#include "rest/Services.h"

namespace app {

// The payment and label services behind the REST interface, as this program runs them. The
// place where each subsystem's service is plugged into the controllers.
rest::Services ProgramServices();

}  // namespace app
