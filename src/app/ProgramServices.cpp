#include "app/ProgramServices.h"

namespace app {

rest::Services ProgramServices() {
    // Payments and labels keep the stand-ins of rest::Services until their services exist.
    return rest::Services{};
}

}  // namespace app
