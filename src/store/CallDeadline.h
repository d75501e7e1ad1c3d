#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace soci {
class session;
}

namespace store {

// Bounds the time of calls to the database server on one connection. While a CallDeadline lives,
// a watchdog thread aborts the connection of `session` once `limit` has passed: the Firebird
// client then closes it on its own side, so even a call that waits for a server that no longer
// answers (stopped, frozen, cut off) returns at once with an error. The connection is lost after
// that (Expired() says so): it must be dropped, never used again nor detached.
class CallDeadline {
  public:
    CallDeadline(soci::session& session, std::chrono::milliseconds limit);
    ~CallDeadline();
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    bool Expired() const;

    struct Watch;

  private:
    std::shared_ptr<Watch> watch_;
};

// The error of a call that ran out of time.
std::string NoAnswerMessage(std::chrono::milliseconds limit);

}  // namespace store
