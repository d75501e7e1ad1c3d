/*
 * Windows side of the same helpers: exclusive address use on a socket, no descriptor limit, random
 * bytes from the system-preferred generator, and no fork hook.
 */
#include "http/NativeSocket.h"

#include <winsock2.h>
// After winsock2.h.
#include <bcrypt.h>

#include <system_error>

namespace web::native {

bool ClaimAddress(std::intptr_t handle) {
    const BOOL on = TRUE;
    return ::setsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                        reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

std::optional<std::size_t> DescriptorLimit() {
    return std::nullopt;  // sockets are handles, bounded only by memory
}

void FillRandom(unsigned char* bytes, std::size_t size) {
    const NTSTATUS status = ::BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size),
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // Only success and informational NTSTATUS values are non-negative; anything else throws.
    if (status < 0) {
        throw std::system_error(static_cast<int>(status), std::system_category(),
                                "BCryptGenRandom");
    }
}

// Windows has no fork, so the callback is never called.
void OnFork(void (*)()) {}

}  // namespace web::native
