/*
 * Implements the POSIX side of the simulator's system layer: stop signals, the process id,
 * renaming, reading a file with an identity string, and Vigia, which waits until a timeout or
 * until activity in a watched folder. AoSinal sets gParar on SIGTERM or SIGINT once InstalaParada
 * has run, and Espera checks gParar on every pass of its loop. Vigia uses an inotify descriptor
 * when it is active and the watch is added. Otherwise fd_ stays negative and Espera only sleeps in
 * short steps until the deadline.
 */
#include "Sistema.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace gp {

// Written by AoSinal and read on each pass of Espera's loop, which stops waiting as soon as it is
// true.
std::atomic<bool> gParar{false};

namespace {

void AoSinal(int) {
    gParar = true;
}

}  // namespace

void InstalaParada() {
    // Value-initialised, so sa_flags is 0 and SA_RESTART is not set: a blocking call cut short by
    // the signal fails with EINTR instead of resuming.
    struct sigaction acao {};
    acao.sa_handler = AoSinal;
    sigemptyset(&acao.sa_mask);
    sigaction(SIGTERM, &acao, nullptr);
    sigaction(SIGINT, &acao, nullptr);
}

int IdProcesso() {
    return static_cast<int>(::getpid());
}

bool Renomeia(const std::string& de, const std::string& para) {
    return std::rename(de.c_str(), para.c_str()) == 0;
}

bool LeComIdentidade(const std::string& caminho, std::string& bytes, std::string& identidade) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A deletion changes the identity too (ctime).
    struct stat st {};
    // A file with no links left counts as a failure, so a file deleted after it was opened is not
    // reported as read.
    bool ok = ::fstat(fd, &st) == 0 && st.st_nlink > 0;
    std::vector<char> lidos;
    char bloco[4096];
    // Reads until end of file (n == 0); a read cut short by EINTR is retried, and any other error
    // ends the loop with ok false, though the bytes read so far are still returned.
    for (ssize_t n; ok && (n = ::read(fd, bloco, sizeof bloco)) != 0;) {
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        lidos.insert(lidos.end(), bloco, bloco + n);
    }
    ::close(fd);
    bytes.assign(lidos.begin(), lidos.end());
    // Inode, then ctime seconds and nanoseconds, e.g. "1234:17.500"; it changes when another file
    // is renamed over the path or when this one is written.
    identidade = std::to_string(st.st_ino) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
                 std::to_string(st.st_ctim.tv_nsec);
    return ok;
}

Vigia::Vigia(const std::string& pasta, bool ativa) {
    if (!ativa) {
        return;
    }
    // Nonblocking, so the drain loop in Espera stops once the event queue is empty instead of
    // blocking.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && ::inotify_add_watch(static_cast<int>(fd_), pasta.c_str(),
                                        IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                                            IN_MOVED_FROM | IN_DELETE | IN_ATTRIB) < 0) {
        ::close(static_cast<int>(fd_));
        // A negative fd_ makes Espera fall back to plain sleeps.
        fd_ = -1;
    }
}

Vigia::~Vigia() {
    if (fd_ >= 0) {
        ::close(static_cast<int>(fd_));
    }
}

void Vigia::Espera(int ms) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!gParar) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            fim - std::chrono::steady_clock::now());
        if (resta.count() <= 0) {
            return;
        }
        // Short slices: a signal sets gParar and must be seen soon.
        const int fatia = static_cast<int>(std::min<std::int64_t>(resta.count(), 50));
        if (fd_ < 0) {
            // With no watch, each sleep lasts at most 10 ms, so the deadline and gParar are
            // checked that often.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(fatia, 10)));
            continue;
        }
        pollfd p{static_cast<int>(fd_), POLLIN, 0};
        // Any event ends the wait early, and every queued event is drained so the next Espera does
        // not wake on old ones; a timeout or a poll error just goes round the loop again.
        if (::poll(&p, 1, fatia) > 0) {
            char eventos[4096];
            while (::read(static_cast<int>(fd_), eventos, sizeof eventos) > 0) {
            }
            return;
        }
    }
}

}  // namespace gp
