#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// Server-side sessions, kept in memory and locked for each use, shared by every web module
// of a program. A session is forgotten after 60 minutes without use.
class SessionStore {
  public:
    using Clock = std::chrono::steady_clock;
    // What the store takes as the current time.
    using Now = std::function<Clock::time_point()>;
    static constexpr std::chrono::minutes kIdleTimeout{60};
    // Sessions kept at most; the one unused for the longest time makes room for a new one,
    // so clients that never send the cookie back cannot exhaust memory.
    static constexpr std::size_t kMaxSessions = 100000;

    // Opens a session for an authenticated user and returns its new id (32 hex digits from the
    // system's secure random source).
    std::string Create(const std::string& user);
    // The user stored in the session `id`, when it is known and still alive; marks it used.
    std::optional<std::string> User(std::string_view id);
    void Drop(std::string_view id);

    std::size_t Count();

    explicit SessionStore(Now now = Clock::now);
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace web
