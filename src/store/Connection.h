#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/EFDDBEngineException.h"

namespace soci {
class session;
}

namespace store {

class CallDeadline;
class ConnectionPool;

// One row of a result, every column as text: integers as decimal digits, nulls as "".
using Row = std::vector<std::string>;

// A connection to the database named by a connection definition (see ConnectionDefinitions).
// On first use it takes an open server connection from the definition's pool, and gives it
// back when closed or destroyed (or drops it, when the server connection was lost). Not for use
// by two threads at once. Text goes in and comes out as UTF-8; with CharacterSet=WIN1252 it
// travels as Windows-1252, where a character that page lacks becomes "?".
// Every statement runs in a transaction of its own that is committed at once.
// Errors are EFDDBEngineException with the database's message.
class Connection {
  public:
    explicit Connection(std::string connectionDefName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& ConnectionDefName() const { return connectionDefName_; }
    bool Connected() const { return session_ != nullptr; }

    // Connects now (the statements below connect by themselves when needed). A server that
    // cannot be reached fails within kConnectTimeout; with every pooled connection in use, the
    // wait for one is bounded too (PoolOptions).
    void Open();
    // Gives the server connection back to the pool.
    void Close();

    // Every statement, with its commit, must be done within the definition's callTimeout (30 s):
    // past it the call is cancelled, fails with "O banco de dados não respondeu em 30 s: a
    // operação foi cancelada." and its server connection is dropped.

    // Runs a statement that returns no rows; gives the number of rows it changed.
    long long ExecSQL(const std::string& sql);
    // Runs a query and gives all its rows.
    std::vector<Row> Query(const std::string& sql);
    // The first column of the first row, or nothing when the query gives no row.
    std::optional<std::string> ExecSQLScalar(const std::string& sql);

    static constexpr std::chrono::seconds kConnectTimeout{5};

  private:
    std::string ToServer(const std::string& text) const;
    std::string FromServer(const std::string& bytes) const;
    [[noreturn]] void Fail(const std::exception& error, const CallDeadline& deadline);
    void EndTransaction(bool commit);
    std::chrono::milliseconds CallTimeout() const;

    std::string connectionDefName_;
    std::shared_ptr<ConnectionPool> pool_;  // where session_ goes back to
    std::unique_ptr<soci::session> session_;
    bool win1252_ = false;
    // False once the server connection is known to be lost (a commit or rollback failed, or the
    // server no longer answers after a failed statement): it is dropped, not given back.
    bool healthy_ = false;
};

}  // namespace store
