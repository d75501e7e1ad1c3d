#pragma once

#include <cstddef>
#include <span>

namespace web {

// Fills `out` from the operating system's secure random source (getrandom). The kernel is asked
// for a block at a time per thread and every byte is handed out once, so a session id costs a
// copy instead of a system call. Throws std::system_error when the source fails.
void SecureRandomBytes(std::span<unsigned char> out);

}  // namespace web
