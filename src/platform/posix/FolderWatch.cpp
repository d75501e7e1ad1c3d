/*
 * Lets a thread wait, up to a timeout, for a change in one folder (via inotify) or for another
 * thread to trigger a Waker (via an eventfd), whichever comes first. FolderWatch sets up the watch
 * when it is constructed. When watching is disabled through SetEnabled or inotify fails, native_
 * stays empty and WaitForChange waits only on the Waker or the timeout. WaitUnlessWoken is the
 * same wait without any folder.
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

// A process-wide switch read by each FolderWatch constructor; changing it leaves watches already
// made untouched.
std::atomic<bool> gEnabled{true};

// Waits on up to two descriptors for `timeout`; the revents of each.
int PollFor(int a, int b, std::chrono::milliseconds timeout, short& ra, short& rb) {
    pollfd fds[2];
    nfds_t n = 0;
    // Negative descriptors are left out, so n is 0, 1 or 2, and with none the poll just sleeps for
    // the timeout.
    const auto add = [&](int fd) {
        if (fd >= 0) {
            fds[n++] = pollfd{fd, POLLIN, 0};
        }
    };
    add(a);
    add(b);
    ra = rb = 0;
    // The deadline is fixed once: a poll interrupted by a signal after 200 ms of a 500 ms wait
    // resumes with 300 ms.
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        const int ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        const int r = ::poll(fds, n, ms);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        // i follows the slots actually filled, since a missing `a` moves `b` into slot 0.
        nfds_t i = 0;
        if (a >= 0) {
            ra = r > 0 ? fds[i].revents : 0;
            ++i;
        }
        if (b >= 0) {
            rb = r > 0 ? fds[i].revents : 0;
        }
        // 0 on timeout, negative on an error other than EINTR; both revents are zero in those
        // cases.
        return r;
    }
}

}  // namespace

// A failed eventfd leaves handle_ negative, which makes Wake a no-op and Awake return false.
Waker::Waker() : handle_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Waker::~Waker() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

void Waker::Wake() {
    if (handle_ >= 0) {
        const std::uint64_t one = 1;
        // The counter only grows: the descriptor stays readable, so every wait ends.
        [[maybe_unused]] const ssize_t n = ::write(static_cast<int>(handle_), &one, sizeof one);
    }
}

bool Waker::Awake() const {
    if (handle_ < 0) {
        return false;
    }
    pollfd p{static_cast<int>(handle_), POLLIN, 0};
    // The zero timeout only tests readability and does not consume the counter.
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// The inotify descriptor.
struct FolderWatch::Native {
    explicit Native(int descriptor) : fd(descriptor) {}
    ~Native() { ::close(fd); }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    int fd;
};

FolderWatch::FolderWatch(const std::string& folder) : folder_(folder) {
    if (!gEnabled) {
        return;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return;
    }
    native_ = std::make_unique<Native>(fd);
    // Covers changes to entries in the folder and the folder itself being deleted or moved;
    // subfolders are not watched.
    const uint32_t mask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                          IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
    if (::inotify_add_watch(fd, folder.c_str(), mask) < 0) {
        // When the folder cannot be watched, native_ is left empty, so waits fall back to the
        // Waker and the timeout.
        native_.reset();
    }
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::WaitForChange(std::chrono::milliseconds timeout, const Waker* waker) {
    const int wake = waker != nullptr ? static_cast<int>(waker->Handle()) : -1;
    const int fd = native_ ? native_->fd : -1;
    short changed = 0;
    short woken = 0;
    // A timeout or a poll error both report no change.
    if (PollFor(fd, wake, timeout, changed, woken) <= 0) {
        return false;
    }
    if (changed != 0) {
        // Every event so far is read: what matters is that something changed (an overflow, a
        // folder removed or the watch gone included), not what.
        alignas(inotify_event) char buffer[16384];
        // The descriptor is non-blocking, so the loop ends once the queue is empty.
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        if ((changed & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            native_.reset();  // from now on its timeout bounds every wait
        }
    }
    // Also true when only the Waker fired.
    return true;
}

void FolderWatch::SetEnabled(bool enabled) {
    gEnabled = enabled;
}

bool WaitUnlessWoken(std::chrono::milliseconds timeout, const Waker* waker) {
    const int wake = waker != nullptr ? static_cast<int>(waker->Handle()) : -1;
    if (wake < 0) {
        // Without a Waker nothing can cut the wait short, so it sleeps the full timeout and
        // reports not woken.
        std::this_thread::sleep_for(timeout);
        return false;
    }
    short unused = 0;
    short woken = 0;
    return PollFor(-1, wake, timeout, unused, woken) > 0;
}

}  // namespace platform
