#include "store/CallDeadline.h"

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace store {

using Clock = std::chrono::steady_clock;

struct CallDeadline::Watch {
    isc_db_handle handle = 0;
    std::atomic<bool> expired{false};
    // Where the watchdog lists it; under the watchdog's mutex.
    std::multimap<Clock::time_point, std::shared_ptr<Watch>>::iterator position;
};

namespace {

// One thread for the process that aborts the connections whose call ran out of time. It sleeps
// until the earliest deadline; a call that ends in time only takes its watch out of the list.
class Watchdog {
  public:
    static Watchdog& Instance() {
        static Watchdog watchdog;
        return watchdog;
    }

    void Add(Clock::time_point deadline, const std::shared_ptr<CallDeadline::Watch>& watch) {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { Run(); });
        }
        watch->position = watches_.emplace(deadline, watch);
        if (watch->position == watches_.begin()) {
            changed_.notify_one();
        }
    }

    // After this returns the connection of `watch` is never aborted any more.
    void Remove(CallDeadline::Watch& watch) {
        std::lock_guard lock(mutex_);
        watches_.erase(watch.position);
    }

    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_one();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    Watchdog() = default;

    void Run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (watches_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const auto now = Clock::now();
            auto first = watches_.begin();
            if (first->first > now) {
                const Clock::time_point until = first->first;  // the entry may go meanwhile
                changed_.wait_until(lock, until);
                continue;
            }
            CallDeadline::Watch& watch = *first->second;
            if (!watch.expired.exchange(true)) {
                // Closes the client side of the connection; the call in progress fails at once.
                ISC_STATUS_ARRAY status{};
                fb_cancel_operation(status, &watch.handle, fb_cancel_abort);
            }
            // Stays listed (expired) until its owner removes it; moved out of the way meanwhile.
            auto node = watches_.extract(first);
            node.key() = Clock::time_point::max();
            watch.position = watches_.insert(std::move(node));
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, std::shared_ptr<CallDeadline::Watch>> watches_;
    std::thread thread_;
    bool stopping_ = false;
};

}  // namespace

namespace {

// The Firebird attachment behind a session. (The backend's type information is not exported by
// SOCI's library, which the sanitizer's type check would need.)
__attribute__((no_sanitize("vptr"))) isc_db_handle Attachment(soci::session& session) {
    return static_cast<soci::firebird_session_backend*>(session.get_backend())->dbhp_;
}

}  // namespace

CallDeadline::CallDeadline(soci::session& session, std::chrono::milliseconds limit)
    : watch_(std::make_shared<Watch>()) {
    watch_->handle = Attachment(session);
    Watchdog::Instance().Add(Clock::now() + limit, watch_);
}

CallDeadline::~CallDeadline() {
    Watchdog::Instance().Remove(*watch_);
}

bool CallDeadline::Expired() const {
    return watch_->expired.load();
}

std::string NoAnswerMessage(std::chrono::milliseconds limit) {
    const auto seconds = std::chrono::duration<double>(limit).count();
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return std::string("O banco de dados não respondeu em ") + text +
           " s: a operação foi cancelada.";
}

}  // namespace store
