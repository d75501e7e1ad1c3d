/*
 * Opens receipt outputs and moves bytes to and from them with time limits on POSIX. Descriptors
 * are non-blocking, and poll waits when the device cannot take or give data, so a stalled printer
 * gives an error code instead of hanging the caller.
 */
#include "posprinter/ArquivoDispositivo.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace posprinter {

Descritor Abrir(const std::string& caminho, ModoAbertura modo, bool anexar, int& erro) {
    // O_NONBLOCK makes write return EAGAIN instead of blocking, which is what lets
    // EscreverComPrazo fall back to poll. O_NOCTTY keeps a serial port from becoming the process's
    // controlling terminal.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (modo == ModoAbertura::Arquivo) {
        flags |= O_WRONLY | O_CREAT | (anexar ? O_APPEND : O_TRUNC);
    } else {
        flags |= O_WRONLY;
    }
    // A file made for the receipts is this program's alone; a device keeps its own mode.
    int fd = ::open(caminho.c_str(), flags, 0600);
    erro = fd < 0 ? errno : 0;
    return Descritor(fd);
}

// Returns 0 when every byte was written, or an errno value. Partial writes just advance the view
// and try again.
int EscreverComPrazo(int fd, std::string_view dados, int timeoutMs) {
    while (!dados.empty()) {
        const ssize_t n = ::write(fd, dados.data(), dados.size());
        if (n > 0) {
            dados.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            return errno;
        }
        // The limit applies to each stall, not to the whole write: a slow device that drains a
        // little every few seconds can keep the loop going well past `timeoutMs`. A limit below 1
        // ms is raised to 1.
        pollfd p{fd, POLLOUT, 0};
        int r = 0;
        do {
            r = ::poll(&p, 1, timeoutMs < 1 ? 1 : timeoutMs);
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
            return ETIMEDOUT;
        }
        if (r < 0) {
            return errno;
        }
    }
    return 0;
}

// Waits once and reads once: it returns at most `maximo` bytes, and an empty string on timeout,
// poll error or read error alike.
std::string LerComPrazo(int fd, size_t maximo, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs < 1 ? 1 : timeoutMs) <= 0) {
        return {};
    }
    std::string out(maximo, '\0');
    const ssize_t n = ::read(fd, out.data(), maximo);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

}  // namespace posprinter
