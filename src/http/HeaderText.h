#pragma once

#include "core/AsciiText.h"

// The text helpers the engine uses on header values and paths, which it compares without
// regard to ASCII case and with the blanks around them ignored.
namespace web {

using core::LowerAscii;
using core::TrimBlanks;

}  // namespace web
