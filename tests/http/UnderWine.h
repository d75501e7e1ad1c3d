#pragma once

namespace httptest {

// Whether the tests run under Wine rather than on Windows itself or Linux (one file per system).
bool UnderWine();

}  // namespace httptest
