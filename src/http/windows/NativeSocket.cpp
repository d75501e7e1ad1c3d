#include "http/NativeSocket.h"

#include <winsock2.h>
// After winsock2.h.
#include <bcrypt.h>

#include <system_error>
#include <vector>

namespace web::native {

std::optional<std::size_t> SendNow(std::intptr_t handle, const Piece* pieces, std::size_t count) {
    const auto socket = static_cast<SOCKET>(handle);
    // Asio's overlapped reads and writes do not mind the socket's own mode; this send must not
    // wait, so the socket is made non-blocking for it.
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        return std::nullopt;
    }
    std::vector<WSABUF> buffers(count);
    for (std::size_t i = 0; i < count; ++i) {
        buffers[i].buf = static_cast<CHAR*>(const_cast<void*>(pieces[i].data));
        buffers[i].len = static_cast<ULONG>(pieces[i].size);
    }
    DWORD sent = 0;
    if (::WSASend(socket, buffers.data(), static_cast<DWORD>(count), &sent, 0, nullptr, nullptr) ==
        0) {
        return static_cast<std::size_t>(sent);
    }
    if (::WSAGetLastError() == WSAEWOULDBLOCK) {
        return 0;
    }
    return std::nullopt;
}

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
    if (status < 0) {
        throw std::system_error(static_cast<int>(status), std::system_category(),
                                "BCryptGenRandom");
    }
}

void OnFork(void (*)()) {}

}  // namespace web::native
