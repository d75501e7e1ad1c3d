#include "UnderWine.h"

namespace httptest {

bool UnderWine() {
    return false;
}

}  // namespace httptest
