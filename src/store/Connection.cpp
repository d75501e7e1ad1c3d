#include "store/Connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "platform/CodePage.h"
#include "store/ConnectionDefinitions.h"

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
    const auto deadline = Clock::now() + Connection::kConnectTimeout;
    int lastError = ETIMEDOUT;
    bool reached = false;
    for (addrinfo* a = addresses; a != nullptr && !reached; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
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
                ready = ::poll(&waiting, 1, static_cast<int>(std::max<long long>(0, left.count())));
            } while (ready < 0 && errno == EINTR);
            int error = 0;
            socklen_t length = sizeof error;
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
    if (blank && value.find('"') != std::string::npos) {
        throw EFDDBEngineException("The connection parameter " + key +
                                   " cannot hold both blanks and double quotes.");
    }
    const bool quote = blank || value.empty() || value.front() == '"';
    return " " + key + "=" + (quote ? "\"" + value + "\"" : value);
}

std::string Digits(long long value) {
    return std::to_string(value);
}

std::string DoubleText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string DateText(const std::tm& t) {
    char buffer[32];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &t);
    return std::string(buffer, length);
}

}  // namespace

Connection::Connection(std::string connectionDefName)
    : connectionDefName_(std::move(connectionDefName)) {}

Connection::~Connection() {
    Close();
}

void Connection::Open() {
    if (session_) {
        return;
    }
    const auto definition = ConnectionDefinitions::Get(connectionDefName_);
    if (!definition) {
        throw EFDDBEngineException("Connection definition \"" + connectionDefName_ +
                                   "\" is not defined.");
    }
    const std::string server = definition->Param("Server");
    const std::string port = definition->Param("Port");
    const std::string database = definition->Param("Database");
    const std::string charset = definition->Param("CharacterSet");
    // "host/port:path" goes over TCP/IP; a bare path opens the file in this process.
    std::string service = database;
    if (!server.empty()) {
        service = server + (port.empty() ? "" : "/" + port) + ":" + database;
        ProbeServer(server, port.empty() ? "3050" : port);
    }
    std::string options = ConnectOption("service", service);
    options += ConnectOption("user", definition->Param("User_Name"));
    options += ConnectOption("password", definition->Param("Password"));
    if (!charset.empty()) {
        options += ConnectOption("charset", charset);
    }
    // Exact numerics come as their decimal text instead of a rounded double.
    options += " decimals_as_strings=1";
    win1252_ = charset == "WIN1252";
    try {
        session_ = std::make_unique<soci::session>(soci::firebird, options);
    } catch (const soci::soci_error& error) {
        throw EFDDBEngineException(FromServer(error.get_error_message()));
    }
    healthy_ = true;
}

void Connection::Close() {
    if (!session_) {
        return;
    }
    EndTransaction(true);
    if (!healthy_) {
        // The Firebird backend of SOCI commits and detaches in its destructor and aborts the
        // process when that fails, which it does once the server connection is lost. Such a
        // session is abandoned instead: a small leak beats losing the whole server.
        (void)session_.release();
        return;
    }
    session_.reset();
}

void Connection::EndTransaction(bool commit) {
    if (!session_ || !healthy_) {
        return;
    }
    try {
        if (commit) {
            session_->commit();
            return;
        }
    } catch (const std::exception&) {
        // fall through to the rollback
    }
    try {
        session_->rollback();
    } catch (const std::exception&) {
        healthy_ = false;
    }
}

void Connection::Fail(const std::exception& error) {
    EndTransaction(false);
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
    try {
        soci::statement statement = (session_->prepare << ToServer(sql));
        statement.execute(true);
        const long long changed = statement.get_affected_rows();
        session_->commit();
        return changed;
    } catch (const std::exception& error) {
        Fail(error);
    }
}

std::vector<Row> Connection::Query(const std::string& sql) {
    Open();
    try {
        std::vector<Row> rows;
        soci::rowset<soci::row> result = (session_->prepare << ToServer(sql));
        for (const soci::row& r : result) {
            Row row;
            row.reserve(r.size());
            for (std::size_t i = 0; i < r.size(); ++i) {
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
                    default:
                        row.push_back(FromServer(r.get<std::string>(i)));
                        break;
                }
            }
            rows.push_back(std::move(row));
        }
        session_->commit();
        return rows;
    } catch (const std::exception& error) {
        Fail(error);
    }
}

std::optional<std::string> Connection::ExecSQLScalar(const std::string& sql) {
    std::vector<Row> rows = Query(sql);
    if (rows.empty() || rows.front().empty()) {
        return std::nullopt;
    }
    return std::move(rows.front().front());
}

}  // namespace store
