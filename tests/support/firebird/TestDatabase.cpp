/*
 * Creates and drops throw-away Firebird databases for tests by piping scripts into the isql-fb
 * command-line tool, and registers store connection definitions that point the services' pooled
 * connections at them. Each database is addressed on "localhost/<port>:", where the port is read
 * once per process by FirebirdPort(). Each TestDatabase gets a path unique to its process and
 * instance; its destructor first removes the pooled connection definition that targets that path,
 * then drops the database. ClosedPort gives a loopback port that refuses connections.
 */
#include "support/firebird/TestDatabase.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "store/ConnectionDefinition.h"
#include "store/ConnectionDefinitions.h"
#include "store/ConnectionPool.h"

namespace support {

namespace {

const char* const kLogin = " user 'SYSDBA' password 'lanternfy'";

// Feeds a script to isql-fb; true when every statement succeeded.
bool RunIsql(const std::string& script) {
    // -bail stops isql at the first failing statement with a non-zero exit, so the status pclose
    // returns tells whether the whole script ran; all output is discarded.
    FILE* isql = ::popen("isql-fb -q -bail >/dev/null 2>&1", "w");
    if (isql == nullptr) {
        return false;
    }
    // The script is isql's standard input; pclose closes that input, waits for isql to finish and
    // returns its exit status.
    std::fwrite(script.data(), 1, script.size(), isql);
    return ::pclose(isql) == 0;
}

std::string SchemaText() {
    // If the file cannot be opened the text comes back empty, and the script then only creates the
    // database.
    std::ifstream file(TALVANE_SCHEMA_SQL);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Server() {
    // With port 3050 this gives "localhost/3050:", which the database path follows in the create
    // and connect statements.
    return "localhost/" + FirebirdPort() + ":";
}

}  // namespace

std::string FirebirdPort() {
    // A function-local static, so the lambda runs once per process and every later call returns
    // the same port.
    static const std::string port = [] {
        const char* folder = std::getenv("TALVANE_TEST_FIREBIRD");
        std::ifstream file(std::string(folder == nullptr ? "" : folder) + "/port");
        std::string text;
        // 3050 is used when the variable is unset, the port file cannot be read, or its first line
        // is empty.
        return folder != nullptr && std::getline(file, text) && !text.empty() ? text
                                                                              : std::string("3050");
    }();
    return port;
}

TestDatabase::TestDatabase(Schema schema) {
    // The pid separates concurrently running test processes and the atomic counter separates
    // instances within one, giving e.g. /tmp/talvane-test-4321-0.fdb, then -1.fdb.
    static std::atomic<int> counter{0};
    path_ = "/tmp/talvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
            ".fdb";
    std::string script =
        "create database '" + Server() + path_ + "'" + kLogin + " default character set WIN1252;\n";
    if (schema == Schema::Full) {
        script += SchemaText();
    }
    if (!RunIsql(script)) {
        throw std::runtime_error("could not create the test database " + path_ +
                                 " (is the server up? scripts/firebird-up.sh)");
    }
}

TestDatabase::~TestDatabase() {
    // The services' pooled connections to this database would keep it from being dropped.
    const auto pool = store::ConnectionDefinitions::Pool(store::kConnectionDefName);
    // Only a definition whose Database parameter is this path is removed; one pointing elsewhere
    // is left registered.
    if (pool && pool->Definition().Param("Database") == path_) {
        store::ConnectionDefinitions::Remove(store::kConnectionDefName);
    }
    // The drop's result is not checked, so the destructor never throws.
    RunIsql("connect '" + Server() + path_ + "'" + kLogin + ";\ndrop database;\n");
}

void TestDatabase::UseForServices(const store::PoolOptions& pool) const {
    DefineConnection("localhost", FirebirdPort(), path_, "lanternfy", pool);
}

void DefineConnection(const std::string& server, const std::string& port,
                      const std::string& database, const std::string& password,
                      const store::PoolOptions& pool, const std::string& name) {
    // Parameters are "Name=Value" strings; the WIN1252 character set matches the one the test
    // databases are created with.
    store::ConnectionDefinitions::Add(
        {name,
         "FB",
         {"DriverID=FB", "User_Name=sysdba", "Password=" + password, "Protocol=TCPIP",
          "CharacterSet=WIN1252", "Server=" + server, "Port=" + port, "Database=" + database},
         pool});
}

std::string ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the zeroed address, so bind takes a free port and getsockname reads
    // back which one; once the socket is closed nothing listens on it.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);  // bound but never listening: connections are refused
    return std::to_string(ntohs(address.sin_port));
}

}  // namespace support
