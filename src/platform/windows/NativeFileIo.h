#pragma once

#include <fcntl.h>

namespace platform {

// The flags of OpenFile beyond the portable ones of open(2): bits the C runtime does not use,
// read by OpenFile itself. No FIFO can stall an opening here.
inline constexpr int kOpenNoFollow = 0x40000000;
inline constexpr int kOpenNonBlocking = 0;

}  // namespace platform
