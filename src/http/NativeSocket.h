#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// What the server asks of the system beside Boost.Asio, one file per system (posix/, windows/):
// how a listening socket claims its address, the bound of open descriptors, and secure random
// bytes.
namespace web::native {

// Prepares a listening socket before it is bound: it may take a port that closed connections
// still hold (Linux: SO_REUSEADDR), and never a port another socket listens on (Windows, where
// SO_REUSEADDR would allow that: SO_EXCLUSIVEADDRUSE instead). False when the system refused.
bool ClaimAddress(std::intptr_t handle);

// How many descriptors the process may have open; nothing when there is no such bound.
std::optional<std::size_t> DescriptorLimit();

// Fills `bytes` from the system's secure random source. Throws std::system_error when it fails.
void FillRandom(unsigned char* bytes, std::size_t size);

// Calls `discard` in the child of a fork() (Linux; Windows has none).
void OnFork(void (*discard)());

}  // namespace web::native
