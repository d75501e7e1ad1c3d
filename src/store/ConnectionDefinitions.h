#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// How the open connections of a definition are kept for reuse (see ConnectionPool).
struct PoolOptions {
    std::size_t maxConnections = 50;
    // How long a caller waits for a connection when all are in use.
    std::chrono::milliseconds waitTimeout{10000};
    // An idle connection is closed after this long without use.
    std::chrono::milliseconds idleTimeout{90000};
    // An idle connection unused for longer is asked whether the server still holds it before it
    // is handed out again (the server may have restarted meanwhile).
    std::chrono::milliseconds checkAfterIdle{1000};
    // How long one call to the server (a statement with its commit, a login, a check that a
    // connection still stands) may take: a call past it is cancelled with a clear error and its
    // connection dropped, so a server that stopped answering does not hold requests forever.
    std::chrono::milliseconds callTimeout{30000};
};

// A named set of connection parameters, one "Key=Value" line each, in the order given.
struct ConnectionDefinition {
    std::string Name;
    std::string DriverID;
    std::vector<std::string> Params;
    PoolOptions Pool;

    // The value of the first line whose key matches `key` (case-insensitive), or "" when none.
    std::string Param(std::string_view key) const;
};

class ConnectionPool;

// The process-wide registry of connection definitions, each with the pool of its open
// connections, looked up by name when a connection opens. Safe to use from any thread.
class ConnectionDefinitions {
  public:
    ConnectionDefinitions() = delete;

    // Adds the definition with an empty pool, replacing one of the same name (whose pool is
    // shut down: its idle connections close now, the ones in use when they are given back).
    static void Add(ConnectionDefinition definition);
    // The pool of the definition of that name, or null when there is none.
    static std::shared_ptr<ConnectionPool> Pool(const std::string& name);
    // Removes the definition of that name and shuts its pool down; nothing happens when there
    // is none.
    static void Remove(const std::string& name);
    // Removes every definition and shuts every pool down; run once the server has stopped, so
    // the program leaves the database server in order.
    static void Clear();
};

}  // namespace store
