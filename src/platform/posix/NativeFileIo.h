#pragma once

#include <fcntl.h>

namespace platform {

// The flags of OpenFile beyond the portable ones of open(2), as this system spells them.
inline constexpr int kOpenNoFollow = O_NOFOLLOW;
inline constexpr int kOpenNonBlocking = O_NONBLOCK;

}  // namespace platform
