/*
 * Starts the program under test as a child process in a temporary directory and lets tests talk to
 * it over HTTP and check its database. When run as root, the process-wide Network moves the test
 * into a fresh network namespace and relays the database port on that loopback back to the host
 * namespace, so the port search and the child share an isolated network. ProgramPort picks one
 * listening port per test process, which Program passes to the child through its environment and
 * WaitForPort polls with Connect. ProgramDatabase creates one database per instance by running the
 * schema through the isql-fb tool, and queries it the same way.
 */
#include "ProgramProcess.h"

#include "support/HttpClient.h"
#include "support/TcpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

extern char** environ;

namespace program_test {

namespace {

// The relay listens on this port inside the new namespace and connects to the same port on the
// host's loopback.
constexpr std::uint16_t kFirebirdPort = 3050;

// SOCK_CLOEXEC keeps these sockets out of the child that Program starts with execve.
int Socket(int family) {
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

sockaddr_in Address(in_addr_t host, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(host);
    return address;
}

// Whether a server could listen on `port` on every address now.
bool Free(std::uint16_t port) {
    const int fd = Socket(AF_INET);
    sockaddr_in address = Address(INADDR_ANY, port);
    // The probe socket is closed at once, so the port is only tested, never held.
    const bool free = fd >= 0 &&
                      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(fd, 1) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return free;
}

}  // namespace

std::uint16_t ProgramPort() {
    // Ports 20000 to 31999, from a start that differs between the test processes; outgoing
    // connections take theirs from 32768 up, so a port found free stays free.
    static const std::uint16_t port = [] {
        const auto start = static_cast<unsigned>(::getpid());
        for (unsigned i = 0; i < 12000; ++i) {
            const auto candidate = static_cast<std::uint16_t>(20000 + (start + i * 7) % 12000);
            if (Free(candidate)) {
                return candidate;
            }
        }
        return std::uint16_t{0};
    }();
    return port;
}

// Gives a connected descriptor that the caller must close, or -1 after closing its own socket.
int Connect(std::uint16_t port) {
    const int fd = Socket(AF_INET);
    sockaddr_in address = Address(INADDR_LOOPBACK, port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

Network& Network::Get() {
    static Network network;
    return network;
}

Network::Network() {
    // Unsharing a network namespace needs root. Otherwise isolated_ stays unset and everything
    // uses the host network.
    if (::geteuid() != 0) {
        return;
    }
    // A handle to the original namespace, opened before unshare so the relay thread can return to
    // it.
    const int machine = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (machine < 0 || ::unshare(CLONE_NEWNET) != 0) {
        return;
    }
    // Set as soon as the namespace exists, even if the relay below cannot start.
    isolated_ = true;
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strcpy(loopback.ifr_name, "lo");
    ::ioctl(control, SIOCGIFFLAGS, &loopback);
    loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
    ::ioctl(control, SIOCSIFFLAGS, &loopback);
    ::close(control);

    const int listener = Socket(AF_INET);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = Address(INADDR_LOOPBACK, kFirebirdPort);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        return;
    }
    // The relay lives as long as the process; its connections end with the program's.
    std::thread([listener, machine] {
        // setns moves only this thread. The listener stays in the new namespace while Connect
        // below reaches the host's server.
        if (::setns(machine, CLONE_NEWNET) != 0) {
            return;
        }
        // Runs until accept4 fails. Each client is paired with a fresh server connection on its
        // own detached thread.
        for (int client; (client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            const int server = Connect(kFirebirdPort);
            if (server < 0) {
                ::close(client);
                continue;
            }
            std::thread([client, server] {
                support::Pump(client, server);
                ::close(client);
                ::close(server);
            }).detach();
        }
    }).detach();
}

Program::Program(const support::TempDir& dir, const Environment& extra, const std::string& firebird,
                 const std::string& sections) {
    // Any earlier copy is removed first. A hard link is tried, with a full copy when linking
    // fails.
    const std::filesystem::path executable = dir.path() / "talvane";
    std::filesystem::remove(executable);
    std::error_code linked;
    std::filesystem::create_hard_link(TALVANE_PROGRAM, executable, linked);
    if (linked) {
        std::filesystem::copy_file(TALVANE_PROGRAM, executable);
    }
    // CRLF line ends. The caller's firebird text follows the Server line, then the extra sections.
    support::WriteFile(dir.path() / "Korvel.ini",
                       "[FIREBIRD]\r\nServer=127.0.0.1\r\n" + firebird + sections);
    support::WriteFile(dir.path() / "KORVEL_LOG.txt", "");
    output_ = dir.File("output.txt");

    // Everything the child needs is made before fork: only async-signal-safe calls there.
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "TEMP=" + dir.Folder(),
                                         "TALVANE_PORT=" + std::to_string(ProgramPort())};
    // True for inherited variables to drop: the three set here, DISPLAY, WAYLAND_DISPLAY and every
    // name in extra. So an extra entry without a value only removes the variable.
    const auto replaced = [&](std::string_view variable) {
        const auto named = [&](std::string_view name) {
            // Matching with the '=' keeps TEMP from matching a variable such as TEMPDIR.
            return variable.starts_with(std::string(name) + "=");
        };
        if (named("QT_QPA_PLATFORM") || named("TEMP") || named("TALVANE_PORT") ||
            named("DISPLAY") || named("WAYLAND_DISPLAY")) {
            return true;
        }
        for (const auto& [name, value] : extra) {
            if (named(name)) {
                return true;
            }
        }
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!replaced(*entry)) {
            environment.emplace_back(*entry);
        }
    }
    for (const auto& [name, value] : extra) {
        if (value) {
            environment.push_back(name + "=" + *value);
        }
    }
    // envp points into environment's strings, which must not change until execve.
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    const std::string path = executable.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    // O_CLOEXEC drops this descriptor at exec, but dup2 gives stdout and stderr copies without
    // that flag, so they survive.
    const int log = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    // On fork failure pid_ is -1, and the destructor skips it.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::chdir(dir.path().c_str());
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        // Started as a terminal starts it, even when this test runs as a background job.
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        // fork and execve both keep the parent's signal mask, so it is cleared here.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(log);
}

// Kills only a child not yet reaped. After Ended stores a status, the pid may already belong to
// another process.
Program::~Program() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Returns whether a connection succeeded, so a child that exits before listening gives false.
bool Program::WaitForPort() {
    bool accepts = false;
    support::Eventually([&] {
        if (const int fd = Connect(ProgramPort()); fd >= 0) {
            ::close(fd);
            accepts = true;
        }
        return accepts || Ended();
    });
    return accepts;
}

bool Program::WaitForEnd() {
    return support::Eventually([&] { return Ended(); });
}

std::string Program::Output() const {
    return support::ReadFile(output_);
}

// Non-blocking. The status is kept on the first successful reap because a reaped pid cannot be
// waited for again.
bool Program::Ended() {
    int status = 0;
    if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
    }
    return status_.has_value();
}

// Empty when a port was found.
std::optional<std::string> WhyPortUnavailable() {
    Network::Get();  // first, so that the port is looked for where the program will serve
    if (ProgramPort() == 0) {
        return "no free port between 20000 and 31999 on this machine";
    }
    return std::nullopt;
}

std::string Call(const std::string& method, const std::string& target, const std::string& body) {
    return support::CallText(ProgramPort(), support::http::string_to_verb(method), target, body);
}

namespace {

// Runs an isql-fb script; gives what it printed, or nothing when a statement failed.
std::optional<std::string> Isql(const std::string& script) {
    // pid plus counter make the script name unique across threads and test processes.
    static std::atomic<int> counter{0};
    const std::filesystem::path input = std::filesystem::temp_directory_path() /
                                        ("talvane-program-isql-" + std::to_string(::getpid()) +
                                         "-" + std::to_string(counter++) + ".sql");
    support::WriteFile(input, script);
    // -bail stops at the first failing statement with a nonzero exit. 2>&1 puts error text into
    // the output too.
    FILE* isql = ::popen(("isql-fb -q -bail -i '" + input.string() + "' 2>&1").c_str(), "r");
    std::string output;
    char buffer[4096];
    for (std::size_t n; isql != nullptr && (n = std::fread(buffer, 1, sizeof buffer, isql)) > 0;) {
        output.append(buffer, n);
    }
    // Any nonzero wait status, or a failed popen, yields nothing.
    const int status = isql != nullptr ? ::pclose(isql) : -1;
    std::filesystem::remove(input);
    if (status != 0) {
        return std::nullopt;
    }
    return output;
}

}  // namespace

// created_ records success, so the destructor drops only a database this instance made.
ProgramDatabase::ProgramDatabase() {
    static std::atomic<int> counter{0};
    path_ = "/tmp/talvane-program-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
            ".fdb";
    // Creation and the whole schema script run in one isql session.
    created_ = Isql("create database '" + Service() +
                    "' user 'SYSDBA' password 'lanternfy' default character set WIN1252;\n" +
                    support::ReadFile(TALVANE_SCHEMA_SQL))
                   .has_value();
}

ProgramDatabase::~ProgramDatabase() {
    if (created_) {
        Isql(Login() + "drop database;\n");
    }
}

std::string ProgramDatabase::Login() const {
    return "connect '" + Service() + "' user 'SYSDBA' password 'lanternfy';\n";
}

long ProgramDatabase::CountNamesStartingWith(const std::string& prefix) const {
    const auto output = Isql(Login() +
                             "set list on;\nselect count(*) as N from clifor where nome starting "
                             "with '" +
                             prefix + "';\n");
    // With list mode the result prints as a line like "N   3". The text after "N " is parsed by
    // stol, which skips the leading spaces and gives 3. It returns -1 when isql failed or printed
    // no N.
    const auto at = output ? output->find("N ") : std::string::npos;
    return at == std::string::npos ? -1 : std::stol(output->substr(at + 2));
}

}  // namespace program_test
