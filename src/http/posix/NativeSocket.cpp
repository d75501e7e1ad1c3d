/*
 * POSIX side of the native helpers: address reuse on a socket, the open-file soft limit, kernel
 * random bytes, and a callback run in the child after fork.
 */
#include "http/NativeSocket.h"

#include <pthread.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>

namespace web::native {

bool ClaimAddress(std::intptr_t handle) {
    const int on = 1;
    return ::setsockopt(static_cast<int>(handle), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

std::optional<std::size_t> DescriptorLimit() {
    rlimit limit{};
    // Reported as unknown when the call fails or the soft limit is unlimited.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

void FillRandom(unsigned char* bytes, std::size_t size) {
    std::size_t filled = 0;
    // getrandom can return fewer bytes than asked or be interrupted by a signal; the loop goes on
    // until all size bytes are filled.
    while (filled < size) {
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
}

void OnFork(void (*discard)()) {
    pthread_atfork(nullptr, nullptr, discard);
}

}  // namespace web::native
