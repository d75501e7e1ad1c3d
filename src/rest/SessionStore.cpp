/*
 * Keeps logins in memory as random hexadecimal ids mapped to user names, reached through one
 * process-wide instance. Each session sits in a list ordered by last use and in a hash map from id
 * to its list node, so lookups, refreshes and evictions need no search; both structures change
 * together, under one mutex. Create and User first drop the sessions idle for kIdleTimeout or
 * longer, then Create evicts the least recently used session when kMaxSessions are already held.
 */
#include "rest/SessionStore.h"

#include <sys/random.h>

#include <cerrno>
#include <list>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace rest {

struct SessionStore::Impl {
    struct Session {
        std::string id;
        std::string user;
        Clock::time_point loginTime;
        Clock::time_point lastUse;
    };

    std::mutex mutex;
    // Most recently used first, so the oldest sessions are at the back.
    std::list<Session> byUse;
    // List iterators stay valid through splice and through erasing other nodes, which is why the
    // map can keep them.
    std::unordered_map<std::string, std::list<Session>::iterator> byId;

    void Erase(std::list<Session>::iterator it) {
        byId.erase(it->id);
        byUse.erase(it);
    }
    // Stops at the first session still fresh, relying on the list being ordered by lastUse with
    // the newest at the front.
    void ForgetIdle(Clock::time_point now) {
        while (!byUse.empty() && now - byUse.back().lastUse >= kIdleTimeout) {
            Erase(std::prev(byUse.end()));
        }
    }
};

SessionStore::SessionStore() : impl_(std::make_unique<Impl>()) {}
SessionStore::~SessionStore() = default;

SessionStore& SessionStore::Instance() {
    static SessionStore store;
    return store;
}

std::string SessionStore::Create(const std::string& user) {
    // The id is made before the lock is taken, so the system call does not hold up other threads;
    // 16 bytes give 32 hex characters.
    std::string id = SecureRandomHex(16);
    const auto now = Clock::now();
    std::lock_guard lock(impl_->mutex);
    impl_->ForgetIdle(now);
    if (impl_->byUse.size() >= kMaxSessions) {
        impl_->Erase(std::prev(impl_->byUse.end()));
    }
    impl_->byUse.push_front({id, user, now, now});
    impl_->byId[id] = impl_->byUse.begin();
    return id;
}

std::optional<std::string> SessionStore::User(const std::string& id) {
    const auto now = Clock::now();
    std::lock_guard lock(impl_->mutex);
    impl_->ForgetIdle(now);
    auto found = impl_->byId.find(id);
    if (found == impl_->byId.end()) {
        return std::nullopt;
    }
    found->second->lastUse = now;
    // splice moves the node to the front without invalidating the iterator stored in byId.
    impl_->byUse.splice(impl_->byUse.begin(), impl_->byUse, found->second);
    return found->second->user;
}

void SessionStore::Drop(const std::string& id) {
    std::lock_guard lock(impl_->mutex);
    auto found = impl_->byId.find(id);
    if (found != impl_->byId.end()) {
        impl_->Erase(found->second);
    }
}

std::size_t SessionStore::Count() {
    std::lock_guard lock(impl_->mutex);
    return impl_->byUse.size();
}

void SessionStore::AgeAllForTesting(Clock::duration age) {
    std::lock_guard lock(impl_->mutex);
    for (auto& session : impl_->byUse) {
        session.lastUse -= age;
    }
}

void SessionStore::ClearForTesting() {
    std::lock_guard lock(impl_->mutex);
    impl_->byUse.clear();
    impl_->byId.clear();
}

std::string SecureRandomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    std::size_t filled = 0;
    while (filled < bytes) {
        // getrandom may fill fewer bytes than asked or be interrupted by a signal, so the loop
        // keeps going until the buffer is full.
        const ssize_t got = getrandom(buffer.data() + filled, bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes * 2);
    for (unsigned char b : buffer) {
        // High nibble first: the byte 0xA3 becomes "a3".
        hex += kHex[b >> 4];
        hex += kHex[b & 0x0F];
    }
    return hex;
}

}  // namespace rest
