/*
 * Keeps the open Firebird sessions of one connection definition for reuse and bounds every wait on
 * the server. Acquire hands out the most recently returned idle session, after discarding those
 * idle past idleTimeout and checking one idle past checkAfterIdle. Otherwise it opens a new
 * session on a helper thread through OpenInTime, or waits for one to be returned. Release puts a
 * sound session back in idle_ or closes it, and a session whose server connection is lost is
 * abandoned, never destroyed. open_ counts every session the pool answers for, whether in use,
 * idle or being opened; FreePlace and Discard lower it and wake waiters on returned_.
 */
#include "store/ConnectionPool.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#include "platform/CodePage.h"
#include "store/CallDeadline.h"
#include "store/Connection.h"

namespace store {

namespace {

using Clock = std::chrono::steady_clock;

// The Firebird client waits for a TCP connection as long as the operating system lets it
// (minutes for a host that does not answer). Trying the server's port first, with our own
// limit, makes an unreachable server fail fast; a closed port fails at once either way.
void ProbeServer(const std::string& host, const std::string& port) {
    const std::string where = "Unable to complete network request to host \"" + host + "\".\n";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses) != 0) {
        throw EFDDBEngineException(where + "Failed to locate host machine.");
    }
    // One deadline for all addresses the name resolves to, so the connect attempts together take
    // at most kConnectTimeout.
    const auto deadline = Clock::now() + Connection::kConnectTimeout;
    // Reported when no attempt gives a definite error, for example when every attempt timed out.
    int lastError = ETIMEDOUT;
    bool reached = false;
    for (addrinfo* a = addresses; a != nullptr && !reached; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // Each probe socket is closed right after its attempt; only whether the port answers is
        // wanted.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            reached = true;
        } else if (errno != EINPROGRESS) {
            lastError = errno;
        } else {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd waiting{fd, POLLOUT, 0};
            int ready = 0;
            do {
                // left is clamped at 0 so a spent deadline polls without waiting; an interrupted
                // poll is retried.
                ready = ::poll(&waiting, 1, static_cast<int>(std::max<long long>(0, left.count())));
            } while (ready < 0 && errno == EINTR);
            int error = 0;
            socklen_t length = sizeof error;
            // Writability alone is not enough: SO_ERROR tells whether the connection was made or
            // refused.
            if (ready == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                error == 0) {
                reached = true;
            } else {
                lastError = ready == 1 ? error : ETIMEDOUT;
            }
        }
        ::close(fd);
    }
    ::freeaddrinfo(addresses);
    if (!reached) {
        throw EFDDBEngineException(where + "Failed to establish a connection. (" +
                                   std::strerror(lastError) + ")");
    }
}

// One "key=value" of SOCI's Firebird connect string; values with blanks go in double quotes.
std::string ConnectOption(const std::string& key, const std::string& value) {
    const bool blank = value.find_first_of(" \t\r\n") != std::string::npos;
    // A blank needs double quotes around the value, and inside them a double quote cannot be
    // written, so such a value is refused.
    if (blank && value.find('"') != std::string::npos) {
        throw EFDDBEngineException("The connection parameter " + key +
                                   " cannot hold both blanks and double quotes.");
    }
    const bool quote = blank || value.empty() || value.front() == '"';
    // Example: the value C:\My Data\x.fdb gives service="C:\My Data\x.fdb", and an empty value
    // gives "" so the key still has a value; the leading blank lets the pieces be appended one
    // after another.
    return " " + key + "=" + (quote ? "\"" + value + "\"" : value);
}

// A new server connection for `definition`.
std::unique_ptr<soci::session> OpenSession(const ConnectionDefinition& definition) {
    const std::string server = definition.Param("Server");
    const std::string port = definition.Param("Port");
    const std::string database = definition.Param("Database");
    const std::string charset = definition.Param("CharacterSet");
    // "host/port:path" goes over TCP/IP; a bare path opens the file in this process.
    std::string service = database;
    if (!server.empty()) {
        // Example: Server db1, Port 3050 and Database /data/x.fdb give "db1/3050:/data/x.fdb";
        // with no Port the result is "db1:/data/x.fdb" and the probe uses 3050.
        service = server + (port.empty() ? "" : "/" + port) + ":" + database;
        ProbeServer(server, port.empty() ? "3050" : port);
    }
    std::string options = ConnectOption("service", service);
    options += ConnectOption("user", definition.Param("User_Name"));
    options += ConnectOption("password", definition.Param("Password"));
    if (!charset.empty()) {
        options += ConnectOption("charset", charset);
    }
    // Exact numerics come as their decimal text instead of a rounded double.
    options += " decimals_as_strings=1";
    try {
        return std::make_unique<soci::session>(soci::firebird, options);
    } catch (const soci::soci_error& error) {
        const std::string message = error.get_error_message();
        // The login error arrives in the session's character set, so it is converted the same way
        // as query text.
        throw EFDDBEngineException(charset == "WIN1252" ? platform::Cp1252ToUtf8(message)
                                                        : message);
    }
}

// Connections whose server connection was lost. SOCI's Firebird backend commits and detaches in
// its destructor and ends the process when that fails, which it does once the server connection
// is gone; so these are never destroyed, only kept here: a little memory per lost connection
// beats losing the whole server.
std::atomic<std::size_t> gAbandoned{0};

void Abandon(std::unique_ptr<soci::session> session) {
    // Counted before the lock is taken; AbandonedConnections reads this count.
    ++gAbandoned;
    static std::mutex mutex;
    // Allocated once and never freed, so its sessions are not destroyed even when static objects
    // are torn down at exit.
    static std::vector<std::unique_ptr<soci::session>>* abandoned =
        new std::vector<std::unique_ptr<soci::session>>;
    std::lock_guard lock(mutex);
    abandoned->push_back(std::move(session));
}

// Whether the server still holds the connection, asked within `limit`.
bool StillConnected(soci::session& session, std::chrono::milliseconds limit) {
    const CallDeadline deadline(session, limit);
    const bool connected = session.is_connected();
    // Expiry counts as lost even when is_connected returned true, because by then the watchdog has
    // closed the connection.
    return connected && !deadline.Expired();
}

// Closes a server connection that nobody uses any more.
void Close(std::unique_ptr<soci::session> session, ConnectionPool::Health health,
           std::chrono::milliseconds limit) {
    // A Broken session is abandoned without asking; a Sound one is asked first, since it may have
    // lost its server while idle.
    if (health == ConnectionPool::Health::Broken || !StillConnected(*session, limit)) {
        Abandon(std::move(session));
        return;
    }
    // Only a session just found connected is destroyed, letting SOCI commit and detach.
    session.reset();
}

}  // namespace

std::size_t AbandonedConnections() {
    return gAbandoned.load();
}

ConnectionPool::ConnectionPool(ConnectionDefinition definition)
    : definition_(std::move(definition)) {}

ConnectionPool::~ConnectionPool() {
    Shutdown();
}

std::unique_ptr<soci::session> ConnectionPool::Acquire() {
    std::unique_lock lock(mutex_);
    // One deadline for the whole call, so every pass through the wait below uses only what is left
    // of waitTimeout.
    const auto deadline = Clock::now() + definition_.Pool.waitTimeout;
    for (;;) {
        if (shutDown_) {
            throw EFDDBEngineException("A conexão \"" + definition_.Name + "\" foi encerrada.");
        }
        const auto now = Clock::now();
        // Expired sessions are closed without the lock, since closing may wait on the server for
        // up to callTimeout; the loop then starts over because the state may have changed
        // meanwhile.
        std::vector<Idle> expired = TakeExpired(now);
        if (!expired.empty()) {
            lock.unlock();
            Discard(std::move(expired));
            lock.lock();
            continue;
        }
        if (!idle_.empty()) {
            // The most recently returned session is taken, so the older ones at the front can
            // reach idleTimeout and be discarded.
            Idle taken = std::move(idle_.back());
            idle_.pop_back();
            // Example: with checkAfterIdle at 1000 ms, a session returned 400 ms ago is handed out
            // as it is, while one returned 5 s ago is first asked whether the server still holds
            // it.
            if (now - taken.since <= definition_.Pool.checkAfterIdle) {
                return std::move(taken.session);
            }
            lock.unlock();
            if (StillConnected(*taken.session, definition_.Pool.callTimeout)) {
                return std::move(taken.session);
            }
            // Known lost: dropped without asking the server a second time.
            Release(std::move(taken.session), Health::Broken);
            lock.lock();
            continue;
        }
        if (open_ < definition_.Pool.maxConnections) {
            // The place is counted before unlocking, so concurrent callers cannot pass
            // maxConnections while this one connects.
            ++open_;
            lock.unlock();
            return OpenInTime();
        }
        ++waiting_;
        const std::cv_status waited = returned_.wait_until(lock, deadline);
        --waiting_;
        // A timeout fails only if there is still no room; a session or place freed right at the
        // deadline is taken on the next pass, and a shutdown raises its own error at the top of
        // the loop.
        if (waited == std::cv_status::timeout && idle_.empty() &&
            open_ >= definition_.Pool.maxConnections && !shutDown_) {
            throw EFDDBEngineException("Nenhuma conexão com o banco de dados ficou livre em " +
                                       std::to_string(definition_.Pool.waitTimeout.count()) +
                                       " ms (" + std::to_string(definition_.Pool.maxConnections) +
                                       " em uso).");
        }
    }
}

std::unique_ptr<soci::session> ConnectionPool::OpenInTime() {
    struct Attempt {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool abandoned = false;
        std::unique_ptr<soci::session> session;
        std::exception_ptr error;
    };
    // Shared by this thread and the helper, so it stays valid for whichever finishes last.
    auto attempt = std::make_shared<Attempt>();
    try {
        // shared_from_this keeps the pool alive for a helper that finishes after its caller has
        // given up.
        std::thread([attempt, pool = shared_from_this()] {
            std::unique_ptr<soci::session> session;
            std::exception_ptr error;
            try {
                session = OpenSession(pool->definition_);
            } catch (...) {
                error = std::current_exception();
            }
            std::unique_lock lock(attempt->mutex);
            // abandoned is read under the same mutex the waiter sets it with, so the result goes
            // either to the waiter or back to the pool.
            if (!attempt->abandoned) {
                attempt->session = std::move(session);
                // Moved, not copied: the error then belongs to the waiting thread alone, and no
                // count of its owners is shared between the threads.
                attempt->error = std::move(error);
                attempt->done = true;
                attempt->finished.notify_one();
                return;
            }
            lock.unlock();
            // Too late for its caller: a new session still joins the pool as idle in the place
            // counted for it, while a failure frees that place.
            if (session) {
                pool->Release(std::move(session), Health::Sound);
            } else {
                pool->FreePlace();
            }
        }).detach();
    } catch (const std::system_error& e) {
        // The thread could not start, so the place counted in Acquire is given back.
        FreePlace();
        throw EFDDBEngineException(std::string("Não foi possível conectar: ") + e.what());
    }
    std::unique_lock lock(attempt->mutex);
    if (!attempt->finished.wait_for(lock, definition_.Pool.callTimeout,
                                    [&] { return attempt->done; })) {
        // The place stays counted until the helper finishes and settles it.
        attempt->abandoned = true;
        throw EFDDBEngineException(NoAnswerMessage(definition_.Pool.callTimeout));
    }
    if (attempt->error) {
        std::exception_ptr error = std::move(attempt->error);
        lock.unlock();
        // The attempt's lock is released before FreePlace takes the pool's mutex.
        FreePlace();
        std::rethrow_exception(error);
    }
    return std::move(attempt->session);
}

void ConnectionPool::FreePlace() {
    std::lock_guard lock(mutex_);
    // Wakes one waiter in Acquire, which may now open a new session.
    --open_;
    returned_.notify_one();
}

void ConnectionPool::Release(std::unique_ptr<soci::session> session, Health health) {
    if (!session) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // A sound session goes back with the time of its return, which TakeExpired and the
        // checkAfterIdle test read.
        if (health == Health::Sound && !shutDown_) {
            idle_.push_back({std::move(session), Clock::now()});
            returned_.notify_one();
            return;
        }
    }
    // Closing happens outside the lock because it may call the server; the place is freed only
    // afterwards.
    Close(std::move(session), health, definition_.Pool.callTimeout);
    FreePlace();
}

void ConnectionPool::Shutdown() {
    std::vector<Idle> idle;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        idle.swap(idle_);
        // Waiters wake, see shutDown_ and fail; sessions still in use are closed as they come back
        // through Release.
        returned_.notify_all();
    }
    Discard(std::move(idle));
}

std::size_t ConnectionPool::OpenCount() {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t ConnectionPool::IdleCount() {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

std::size_t ConnectionPool::WaitingCount() {
    std::lock_guard lock(mutex_);
    return waiting_;
}

std::vector<ConnectionPool::Idle> ConnectionPool::TakeExpired(Clock::time_point now) {
    std::vector<Idle> expired;
    // The list is in the order the connections came back, so the expired ones lead it.
    const auto firstLive = std::find_if(idle_.begin(), idle_.end(), [&](const Idle& idle) {
        return now - idle.since <= definition_.Pool.idleTimeout;
    });
    std::move(idle_.begin(), firstLive, std::back_inserter(expired));
    idle_.erase(idle_.begin(), firstLive);
    return expired;
}

void ConnectionPool::Discard(std::vector<Idle> connections) {
    if (connections.empty()) {
        return;
    }
    for (Idle& idle : connections) {
        // Passed as Sound, so each session is asked before it is destroyed, and abandoned if its
        // server is gone.
        Close(std::move(idle.session), Health::Sound, definition_.Pool.callTimeout);
    }
    std::lock_guard lock(mutex_);
    // Several places may be freed at once, so every waiter is woken.
    open_ -= connections.size();
    returned_.notify_all();
}

}  // namespace store
