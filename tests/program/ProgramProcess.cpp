#include "ProgramProcess.h"

#include "support/TcpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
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

constexpr std::uint16_t kFirebirdPort = 3050;

int Socket(int family) {
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

}  // namespace

int Connect(std::uint16_t port) {
    const int fd = Socket(AF_INET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
    if (::geteuid() != 0) {
        return;
    }
    const int machine = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (machine < 0 || ::unshare(CLONE_NEWNET) != 0) {
        return;
    }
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
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kFirebirdPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        return;
    }
    // The relay lives as long as the process; its connections end with the program's.
    std::thread([listener, machine] {
        if (::setns(machine, CLONE_NEWNET) != 0) {
            return;
        }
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
    const std::filesystem::path executable = dir.path() / "talvane";
    std::filesystem::remove(executable);
    std::error_code linked;
    std::filesystem::create_hard_link(TALVANE_PROGRAM, executable, linked);
    if (linked) {
        std::filesystem::copy_file(TALVANE_PROGRAM, executable);
    }
    support::WriteFile(dir.path() / "Korvel.ini",
                       "[FIREBIRD]\r\nServer=127.0.0.1\r\n" + firebird + sections);
    support::WriteFile(dir.path() / "KORVEL_LOG.txt", "");
    output_ = dir.File("output.txt");

    // Everything the child needs is made before fork: only async-signal-safe calls there.
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "TEMP=" + dir.Folder()};
    const auto replaced = [&](std::string_view variable) {
        const auto named = [&](std::string_view name) {
            return variable.starts_with(std::string(name) + "=");
        };
        if (named("QT_QPA_PLATFORM") || named("TEMP") || named("DISPLAY") ||
            named("WAYLAND_DISPLAY")) {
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
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    const std::string path = executable.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const int log = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    pid_ = ::fork();
    if (pid_ == 0) {
        ::chdir(dir.path().c_str());
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        // Started as a terminal starts it, even when this test runs as a background job.
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(log);
}

Program::~Program() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool Program::WaitForPort() {
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        if (Ended()) {
            return false;
        }
        if (const int fd = Connect(kProgramPort); fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

bool Program::WaitForEnd() {
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        if (Ended()) {
            return true;
        }
    }
    return false;
}

std::string Program::Output() const {
    return support::ReadFile(output_);
}

bool Program::Ended() {
    int status = 0;
    if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
    }
    return status_.has_value();
}
std::optional<std::string> WhyPortUnavailable() {
    if (Network::Get().Isolated()) {
        return std::nullopt;
    }
    const int fd = Connect(kProgramPort);
    if (fd < 0) {
        return std::nullopt;
    }
    ::close(fd);
    return "port 5201 is taken on this machine: stop the program serving it, or run as root, "
           "where the test gets a network of its own";
}

std::string Call(const std::string& method, const std::string& target, const std::string& body) {
    const int fd = Connect(kProgramPort);
    if (fd < 0) {
        return {};
    }
    const std::string request = method + " " + target +
                                " HTTP/1.1\r\nHost: localhost\r\n"
                                "Authorization: Basic dXNlcjo4NTI=\r\nConnection: close\r\n"
                                "Content-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string answer;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        pollfd watched{fd, POLLIN, 0};
        while (::poll(&watched, 1, static_cast<int>(kPatience / 1ms)) == 1) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            answer.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

namespace {

// Runs an isql-fb script; gives what it printed, or nothing when a statement failed.
std::optional<std::string> Isql(const std::string& script) {
    static std::atomic<int> counter{0};
    const std::filesystem::path input = std::filesystem::temp_directory_path() /
                                        ("talvane-program-isql-" + std::to_string(::getpid()) +
                                         "-" + std::to_string(counter++) + ".sql");
    support::WriteFile(input, script);
    FILE* isql = ::popen(("isql-fb -q -bail -i '" + input.string() + "' 2>&1").c_str(), "r");
    std::string output;
    char buffer[4096];
    for (std::size_t n; isql != nullptr && (n = std::fread(buffer, 1, sizeof buffer, isql)) > 0;) {
        output.append(buffer, n);
    }
    const int status = isql != nullptr ? ::pclose(isql) : -1;
    std::filesystem::remove(input);
    if (status != 0) {
        return std::nullopt;
    }
    return output;
}

}  // namespace

ProgramDatabase::ProgramDatabase() {
    static std::atomic<int> counter{0};
    path_ = "/tmp/talvane-program-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
            ".fdb";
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
    const auto at = output ? output->find("N ") : std::string::npos;
    return at == std::string::npos ? -1 : std::stol(output->substr(at + 2));
}

}  // namespace program_test
