/*
 * Waits on Linux for a folder to change or for a Waker, with poll() over an inotify descriptor and
 * an eventfd. FolderWatch reads gEnabled only when it is built; WaitForChange() and
 * WaitUnlessWoken() both go through PollFor(), which skips a descriptor of -1, so a watch without
 * inotify and with no waker just sleeps out its timeout.
 */
#include "platform/FolderWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace platform {

namespace {

// Process-wide switch set by SetEnabled(); a watch already made keeps its descriptor when it
// changes.
std::atomic<bool> gEnabled{true};

// Waits on up to two descriptors for `timeout`; the revents of each.
int PollFor(int a, int b, std::chrono::milliseconds timeout, short& ra, short& rb) {
    pollfd fds[2];
    nfds_t n = 0;
    const auto add = [&](int fd) {
        if (fd >= 0) {
            fds[n++] = pollfd{fd, POLLIN, 0};
        }
    };
    add(a);
    add(b);
    ra = rb = 0;
    // The deadline is fixed once, so a retry after EINTR waits only for what is left instead of
    // the whole timeout again.
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        const int ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        const int r = ::poll(fds, n, ms);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        // Entries were added in the order a, b, so the index moves only past a descriptor that was
        // added; when poll fails or times out both revents stay 0.
        nfds_t i = 0;
        if (a >= 0) {
            ra = r > 0 ? fds[i].revents : 0;
            ++i;
        }
        if (b >= 0) {
            rb = r > 0 ? fds[i].revents : 0;
        }
        return r;
    }
}

}  // namespace

Waker::Waker() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Waker::~Waker() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void Waker::Wake() {
    if (fd_ >= 0) {
        const std::uint64_t one = 1;
        // The counter only grows: the descriptor stays readable, so every wait ends.
        [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
    }
}

bool Waker::Awake() const {
    if (fd_ < 0) {
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

FolderWatch::FolderWatch(const std::string& folder) : folder_(folder) {
    if (!gEnabled) {
        return;
    }
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    const uint32_t mask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                          IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
    if (::inotify_add_watch(fd_, folder.c_str(), mask) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool FolderWatch::WaitForChange(std::chrono::milliseconds timeout, const Waker* waker) {
    const int wake = waker != nullptr ? waker->Handle() : -1;
    short changed = 0;
    short woken = 0;
    // A timeout (0) or an error from poll counts as not ended early.
    if (PollFor(fd_, wake, timeout, changed, woken) <= 0) {
        return false;
    }
    if (changed != 0) {
        // Every event so far is read: what matters is that something changed (an overflow, a
        // folder removed or the watch gone included), not what.
        alignas(inotify_event) char buffer[16384];
        // The descriptor is non-blocking, so the loop stops once the queue is empty instead of
        // waiting.
        while (::read(fd_, buffer, sizeof buffer) > 0) {
        }
        if ((changed & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            ::close(fd_);
            fd_ = -1;  // from now on its timeout bounds every wait
        }
    }
    return true;
}

void FolderWatch::SetEnabled(bool enabled) {
    gEnabled = enabled;
}

bool WaitUnlessWoken(std::chrono::milliseconds timeout, const Waker* waker) {
    const int wake = waker != nullptr ? waker->Handle() : -1;
    if (wake < 0) {
        std::this_thread::sleep_for(timeout);
        return false;
    }
    short unused = 0;
    short woken = 0;
    // Only the eventfd is polled, so any readiness means the waker fired.
    return PollFor(-1, wake, timeout, unused, woken) > 0;
}

}  // namespace platform
