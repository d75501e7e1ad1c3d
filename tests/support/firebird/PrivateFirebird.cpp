/*
 * Runs a private Firebird server from a folder that links the installed package's shared files and
 * holds its own configuration, security database copy, lock and temp folders. The constructor
 * builds that folder and calls Start. Start forks the server with an environment that points at
 * the folder, then waits until a login reaches the database layer. Stop, Freeze and Thaw signal
 * the saved process id, and CreateDatabase runs the schema script through isql. A detached
 * instance writes its pid to a file and gives up ownership, so StopDetached can end it later.
 */
#include "support/firebird/PrivateFirebird.h"

#include "support/Eventually.h"
#include "support/firebird/TestDatabase.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace support {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kPackageRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const fs::path kSecurityDatabase = "/var/lib/firebird/3.0/system/security3.fdb";

bool Accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

struct IsqlRun {
    bool succeeded = false;
    std::string output;
};

// Runs `script` with isql-fb, stopping at the first failed statement; given up after `seconds`.
IsqlRun Isql(const fs::path& script, int seconds) {
    // timeout ends isql after `seconds`, and 2>&1 puts isql's error messages into the output that
    // Start and CreateDatabase search.
    FILE* isql = ::popen(("timeout " + std::to_string(seconds) + " isql-fb -q -bail -i '" +
                          script.string() + "' 2>&1")
                             .c_str(),
                         "r");
    IsqlRun run;
    char buffer[4096];
    for (std::size_t n; isql != nullptr && (n = std::fread(buffer, 1, sizeof buffer, isql)) > 0;) {
        run.output.append(buffer, n);
    }
    // pclose gives the command's exit status, so a timeout or a failed statement counts as
    // failure.
    run.succeeded = isql != nullptr && ::pclose(isql) == 0;
    return run;
}

}  // namespace

bool PrivateFirebird::Possible() {
    std::error_code ec;
    return ::access(kSecurityDatabase.c_str(), R_OK) == 0 && fs::exists("/usr/sbin/firebird", ec);
}

PrivateFirebird::PrivateFirebird() : PrivateFirebird(std::nullopt) {}

PrivateFirebird::PrivateFirebird(const std::optional<fs::path>& detachedIn)
    : detached_(detachedIn.has_value()),
      port_(static_cast<std::uint16_t>(std::stoi(ClosedPort()))) {
    if (detachedIn) {
        root_ = *detachedIn;
        // A detached folder is emptied first, so no file from an earlier run survives.
        fs::remove_all(root_);
        fs::create_directories(root_);
    } else {
        // Otherwise a TempDir that this object owns and removes.
        root_ = dir_.emplace().path();
    }
    const fs::path& root = root_;
    // The package's files, with a configuration of our own beside them.
    for (const char* shared :
         {"UDF", "lib", "plugins", "firebird.msg", "plugins.conf", "fbtrace.conf"}) {
        fs::create_symlink(kPackageRoot / shared, root / shared);
    }
    // The character sets: the package's module, named by its full path ("$(root)" is ours now).
    fs::create_directories(root / "intl");
    std::string intl = ReadFile(kPackageRoot / "intl" / "fbintl.conf");
    const std::string module = "$(root)/intl/fbintl";
    // Each reference to the module under $(root) is rewritten to the package's absolute path,
    // because $(root) now means the private folder.
    for (std::size_t at; (at = intl.find(module)) != std::string::npos;) {
        intl.replace(at, module.size(), (kPackageRoot / "intl" / "libfbintl").string());
    }
    WriteFile(root / "intl" / "fbintl.conf", intl);
    fs::copy_file(kPackageRoot / "intl" / "libfbintl.so", root / "intl" / "libfbintl.so");
    // A copy, so the server's writes never reach the machine's own security database.
    fs::copy_file(kSecurityDatabase, root / "security3.fdb");
    fs::create_directories(root / "lock");
    fs::create_directories(root / "tmp");
    WriteFile(root / "firebird.conf",
              "RemoteServicePort = " + std::to_string(port_) +
                  "\nRemoteBindAddress = 127.0.0.1\nUdfAccess = None\nSecurityDatabase = " +
                  (root / "security3.fdb").string() + "\n");
    WriteFile(root / "databases.conf", "security.db = " + (root / "security3.fdb").string() +
                                           "\n{\n\tRemoteAccess = false\n}\n");
    Start();
}

std::uint16_t PrivateFirebird::StartDetached(const fs::path& folder) {
    PrivateFirebird server(folder);
    WriteFile(folder / "pid", std::to_string(server.pid_));
    // With pid_ at -1 the destructor leaves alone the server, which keeps running after this call.
    server.pid_ = -1;
    return server.port_;
}

void PrivateFirebird::StopDetached(const fs::path& folder) {
    std::error_code ec;
    const std::string pid = fs::exists(folder / "pid", ec) ? ReadFile(folder / "pid") : "";
    // Only while that process is still a Firebird server: the number may be another's by now.
    if (!pid.empty() && fs::read_symlink("/proc/" + pid + "/exe", ec) == "/usr/sbin/firebird") {
        const pid_t server = std::stoi(pid);
        ::kill(server, SIGTERM);
        // SIGTERM comes first; SIGKILL follows only when kill(pid, 0) still finds the process
        // after the tests' patience.
        if (!Eventually([&] { return ::kill(server, 0) != 0; })) {
            ::kill(server, SIGKILL);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

PrivateFirebird::~PrivateFirebird() {
    // Only for a server this object still owns; waitpid reaps it so that no zombie is left.
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void PrivateFirebird::Start() {
    if (pid_ > 0) {
        return;
    }
    const std::string root = root_.string();
    std::vector<std::string> environment{"FIREBIRD=" + root, "FIREBIRD_LOCK=" + root + "/lock",
                                         "FIREBIRD_TMP=" + root + "/tmp"};
    // The caller's environment follows, minus every variable that starts with FIREBIRD, so the
    // server sees only the three set above.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        if (!variable.starts_with("FIREBIRD")) {
            environment.push_back(variable);
        }
    }
    // envp points into `environment`, which must stay unchanged until execve.
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    const std::string log = root + "/server.log";
    char program[] = "/usr/sbin/firebird";
    char* const argv[] = {program, nullptr};
    pid_ = ::fork();
    // In the child: a session of its own, output appended to server.log, then the server binary;
    // exit code 127 if execve fails.
    if (pid_ == 0) {
        ::setsid();
        if (!detached_) {
            // Ends with the test, also when the test is killed.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        }
        if (FILE* out = std::freopen(log.c_str(), "a", stdout)) {
            ::dup2(::fileno(out), STDERR_FILENO);
        }
        ::chdir("/");
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    // It listens before its engine is ready, and a login in that moment can stall: it is ready
    // once a login gets as far as the database (here one that does not exist). A stalled try is
    // given up and made again.
    const fs::path probe = root_ / "probe.sql";
    // Connecting to none.fdb must fail, and an I/O error from it shows that the login itself
    // passed.
    WriteFile(probe, "connect '127.0.0.1/" + std::to_string(port_) + ":" + root +
                         "/none.fdb' user 'SYSDBA' password 'lanternfy';\n");
    // Each probe is cut off after 10 seconds, and Eventually repeats it within the tests'
    // patience.
    if (!Eventually([&] {
            return Accepts(port_) && Isql(probe, 10).output.find("I/O error") != std::string::npos;
        })) {
        throw std::runtime_error("the private Firebird server on port " + std::to_string(port_) +
                                 " does not take logins");
    }
}

void PrivateFirebird::Stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Reset so that Start forks again and the destructor does not signal the old id.
    pid_ = -1;
}

void PrivateFirebird::Freeze() {
    ::kill(pid_, SIGSTOP);
}

void PrivateFirebird::Thaw() {
    ::kill(pid_, SIGCONT);
}

std::string PrivateFirebird::CreateDatabase() {
    // Gives db0.fdb, db1.fdb and so on, counted per object.
    const std::string path = root_.string() + "/db" + std::to_string(databases_++) + ".fdb";
    const fs::path input = root_ / "create.sql";
    WriteFile(input, "create database '127.0.0.1/" + std::to_string(port_) + ":" + path +
                         "' user 'SYSDBA' password 'lanternfy' default character set WIN1252;\n" +
                         ReadFile(TALVANE_SCHEMA_SQL));
    // A server that has just started may refuse the first logins for a moment.
    IsqlRun run;
    // Retried every 200 ms only while isql fails with a login message; any other result ends the
    // loop, and success is checked after it.
    Eventually(
        [&] {
            // kPatience / 1s turns 60 s into whole seconds for timeout.
            run = Isql(input, static_cast<int>(kPatience / 1s));
            return run.succeeded || run.output.find("during login") == std::string::npos;
        },
        kPatience, 200ms);
    if (!run.succeeded) {
        throw std::runtime_error("could not create a database on the private Firebird server: " +
                                 run.output);
    }
    return path;
}

}  // namespace support
