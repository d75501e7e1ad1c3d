#pragma once

namespace platform {

// The separator of this system's paths.
inline constexpr char kNativePathSeparator = '/';

}  // namespace platform
