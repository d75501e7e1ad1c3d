/*
 * Runs SQL text on a pooled Firebird session through SOCI and turns each result into rows of text.
 * Open takes a session from the definition's pool and Close hands it back, marked sound or broken.
 * Every statement runs under a CallDeadline and is committed at once; on any error it goes to
 * Fail, which rolls back, decides whether the session is still usable and rethrows as
 * EFDDBEngineException. healthy_ is the state these steps share: once it is false, EndTransaction
 * makes no more server calls and Close has the pool discard the session instead of reusing it.
 * Text is converted to and from Windows-1252 when the definition names that character set.
 */
#include "store/Connection.h"

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <charconv>
#include <ctime>

#include "platform/CodePage.h"
#include "store/CallDeadline.h"
#include "store/ConnectionDefinitions.h"
#include "store/ConnectionPool.h"

namespace store {

namespace {

std::string Digits(long long value) {
    return std::to_string(value);
}

std::string DoubleText(double value) {
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same double, so 0.1
    // gives "0.1" rather than "0.100000".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string DateText(const std::tm& t) {
    char buffer[32];
    // strftime returns 0 when the text does not fit, which would give an empty string; the 19
    // characters of this format fit in 32.
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &t);
    return std::string(buffer, length);
}

// SOCI's Firebird statement frees its server handle in its destructor and ends the process when
// that fails, which it does once the server connection is lost. Freed here first, quietly, the
// handle is gone before the destructor runs; on a lost connection it is simply left behind.
__attribute__((no_sanitize("vptr"))) void FreeQuietly(soci::statement& statement) {
    auto* backend = static_cast<soci::firebird_statement_backend*>(statement.get_backend());
    if (backend != nullptr && backend->stmtp_ != 0) {
        ISC_STATUS_ARRAY status{};
        // The status array is never read, so a failure here raises nothing.
        isc_dsql_free_statement(status, &backend->stmtp_, DSQL_drop);
        // Zeroed so the backend's destructor finds no handle left to free.
        backend->stmtp_ = 0;
    }
}

// Frees its statement quietly when it goes out of scope, also on an error.
struct QuietStatement {
    soci::statement& statement;
    ~QuietStatement() { FreeQuietly(statement); }
};

}  // namespace

Connection::Connection(std::string connectionDefName)
    : connectionDefName_(std::move(connectionDefName)) {}

Connection::~Connection() {
    Close();
}

void Connection::Open() {
    // Already open: a second call keeps the session it has.
    if (session_) {
        return;
    }
    std::shared_ptr<ConnectionPool> pool = ConnectionDefinitions::Pool(connectionDefName_);
    if (!pool) {
        throw EFDDBEngineException("Connection definition \"" + connectionDefName_ +
                                   "\" is not defined.");
    }
    win1252_ = pool->Definition().Param("CharacterSet") == "WIN1252";
    // pool_ and healthy_ are set only after Acquire succeeds, so a failed Acquire leaves the
    // Connection closed and the next call tries again.
    session_ = pool->Acquire();
    pool_ = std::move(pool);
    healthy_ = true;
}

void Connection::Close() {
    if (!session_) {
        return;
    }
    // Ends whatever transaction is still open before the session goes back, so the next user of
    // the pooled session does not inherit it.
    EndTransaction(true);
    pool_->Release(std::move(session_),
                   healthy_ ? ConnectionPool::Health::Sound : ConnectionPool::Health::Broken);
    pool_.reset();
}

void Connection::EndTransaction(bool commit) {
    if (!session_ || !healthy_) {
        return;
    }
    // One deadline covers both the commit and the fallback rollback.
    const CallDeadline deadline(*session_, CallTimeout());
    try {
        if (commit) {
            session_->commit();
            return;
        }
    } catch (const std::exception&) {
        // fall through to the rollback
    }
    // Reached when a rollback was asked for or the commit failed; a rollback that throws marks the
    // session lost.
    try {
        session_->rollback();
    } catch (const std::exception&) {
        healthy_ = false;
    }
    // A call cut off by the watchdog may show up as any error or none, so expiry alone also marks
    // the session lost.
    if (deadline.Expired()) {
        healthy_ = false;
    }
}

std::chrono::milliseconds Connection::CallTimeout() const {
    // Without a pool (never opened, or closed) the PoolOptions default of 30000 ms applies.
    return pool_ ? pool_->Definition().Pool.callTimeout : PoolOptions{}.callTimeout;
}

void Connection::Fail(const std::exception& error, const CallDeadline& deadline) {
    // Checked first: the watchdog has already closed the connection, so a rollback or a question
    // to the server would only fail again.
    if (deadline.Expired()) {
        // The watchdog closed the connection: the server did not answer in time.
        healthy_ = false;
        throw EFDDBEngineException(NoAnswerMessage(CallTimeout()));
    }
    EndTransaction(false);
    // A statement can fail because the server connection is gone, and a rollback without a
    // transaction does not notice that; asking the server does.
    if (healthy_) {
        // A fresh deadline, because the one passed in may already be mostly spent by the failed
        // statement.
        const CallDeadline check(*session_, CallTimeout());
        if (!session_->is_connected() || check.Expired()) {
            healthy_ = false;
        }
    }
    // A soci_error gives its get_error_message text instead of what().
    if (const auto* sociError = dynamic_cast<const soci::soci_error*>(&error)) {
        throw EFDDBEngineException(FromServer(sociError->get_error_message()));
    }
    throw EFDDBEngineException(FromServer(error.what()));
}

std::string Connection::ToServer(const std::string& text) const {
    return win1252_ ? platform::Utf8ToCp1252(text) : text;
}

std::string Connection::FromServer(const std::string& bytes) const {
    return win1252_ ? platform::Cp1252ToUtf8(bytes) : bytes;
}

long long Connection::ExecSQL(const std::string& sql) {
    Open();
    const CallDeadline deadline(*session_, CallTimeout());
    try {
        // execute(true) runs the statement with no output bound; get_affected_rows then reports
        // how many rows it changed.
        soci::statement statement = (session_->prepare << ToServer(sql));
        // Declared after statement, so it is destroyed first and frees the handle before the
        // statement's own destructor runs, on return and on a throw alike.
        const QuietStatement quiet{statement};
        statement.execute(true);
        const long long changed = statement.get_affected_rows();
        session_->commit();
        return changed;
    } catch (const std::exception& error) {
        Fail(error, deadline);
    }
}

std::vector<Row> Connection::Query(const std::string& sql) {
    Open();
    const CallDeadline deadline(*session_, CallTimeout());
    try {
        std::vector<Row> rows;
        soci::row r;
        soci::statement statement(*session_);
        const QuietStatement quiet{statement};
        // r is bound before prepare so that define_and_bind can describe the result columns into
        // it.
        statement.exchange(soci::into(r));
        statement.alloc();
        statement.prepare(ToServer(sql));
        statement.define_and_bind();
        // execute(false) runs without fetching, so the loop below reads every row, the first one
        // included.
        statement.execute(false);
        while (statement.fetch()) {
            Row row;
            row.reserve(r.size());
            for (std::size_t i = 0; i < r.size(); ++i) {
                // A null becomes an empty string, the same text an empty value gives.
                if (r.get_indicator(i) == soci::i_null) {
                    row.emplace_back();
                    continue;
                }
                switch (r.get_properties(i).get_data_type()) {
                    case soci::dt_integer:
                        row.push_back(Digits(r.get<int>(i)));
                        break;
                    case soci::dt_long_long:
                        row.push_back(Digits(r.get<long long>(i)));
                        break;
                    case soci::dt_unsigned_long_long:
                        row.push_back(std::to_string(r.get<unsigned long long>(i)));
                        break;
                    case soci::dt_double:
                        row.push_back(DoubleText(r.get<double>(i)));
                        break;
                    case soci::dt_date:
                        row.push_back(DateText(r.get<std::tm>(i)));
                        break;
                    // Everything else, text and exact numerics (which the session delivers as
                    // decimal text), is converted from the server's code page.
                    default:
                        row.push_back(FromServer(r.get<std::string>(i)));
                        break;
                }
            }
            rows.push_back(std::move(row));
        }
        // The commit ends this statement's transaction even when it only read.
        session_->commit();
        return rows;
    } catch (const std::exception& error) {
        Fail(error, deadline);
    }
}

std::optional<std::string> Connection::ExecSQLScalar(const std::string& sql) {
    std::vector<Row> rows = Query(sql);
    // Only a missing row gives nullopt; a row whose first column is null gives "" instead.
    if (rows.empty() || rows.front().empty()) {
        return std::nullopt;
    }
    return std::move(rows.front().front());
}

}  // namespace store
