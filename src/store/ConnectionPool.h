#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "store/ConnectionDefinitions.h"

namespace soci {
class session;
}

namespace store {

// The open server connections of one connection definition, reused from request to request:
// opening a Firebird connection costs a TCP connection, a login and an attachment, far more
// than most statements. At most PoolOptions::maxConnections are open at once; a caller that
// finds them all in use waits for one to come back, up to PoolOptions::waitTimeout. Safe to use
// from any thread; a connection is used by one caller at a time.
class ConnectionPool : public std::enable_shared_from_this<ConnectionPool> {
  public:
    // Whether a connection given back can serve again.
    enum class Health { Sound, Broken };

    explicit ConnectionPool(ConnectionDefinition definition);
    // Shuts down (see Shutdown).
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    const ConnectionDefinition& Definition() const { return definition_; }

    // An open connection: an idle one, else a new one while fewer than maxConnections are
    // open, else the first one given back within waitTimeout. Throws EFDDBEngineException when
    // the server cannot be reached or refuses the login, when no connection came back in time,
    // and after Shutdown.
    std::unique_ptr<soci::session> Acquire();
    // Gives back a connection that Acquire handed out. A Broken one (its server connection was
    // lost) is dropped and makes room for a new one; after Shutdown every one is closed.
    void Release(std::unique_ptr<soci::session> session, Health health);

    // Closes the idle connections and refuses further Acquire calls (also the ones waiting
    // now); connections still in use are closed when they are given back.
    void Shutdown();

    // Connections open now, in use or idle.
    std::size_t OpenCount();
    std::size_t IdleCount();
    // Callers waiting in Acquire for a connection to come back.
    std::size_t WaitingCount();

  private:
    struct Idle {
        std::unique_ptr<soci::session> session;
        std::chrono::steady_clock::time_point since;
    };

    // A new server connection within callTimeout. A login that takes longer goes on without
    // the caller and keeps its place in the pool: its connection is put among the idle ones when
    // it comes, or its place freed when it fails.
    std::unique_ptr<soci::session> OpenInTime();
    // Frees the place of a connection that was never handed out.
    void FreePlace();

    // Takes the idle connections unused for longer than idleTimeout out of the list.
    std::vector<Idle> TakeExpired(std::chrono::steady_clock::time_point now);
    // Closes connections taken out of the pool and frees their places; called without the lock.
    void Discard(std::vector<Idle> connections);

    const ConnectionDefinition definition_;

    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<Idle> idle_;  // the most recently given back last
    std::size_t open_ = 0;    // in use, idle, or being opened
    std::size_t waiting_ = 0;
    bool shutDown_ = false;
};

// Server connections lost while open, kept unclosed (see ConnectionPool.cpp). The Firebird
// client's own clean-up at the end of the process may fail on them: a program that has any
// ends without it.
std::size_t AbandonedConnections();

}  // namespace store
