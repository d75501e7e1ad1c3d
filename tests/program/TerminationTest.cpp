// Starts the real program in a folder of its own, lets it reach the database (which makes the
// Firebird client library install its signal handlers) and asks it to end with a signal.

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

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/CaseName.h"
#include "support/TcpRelay.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kProgramPort = 5201;  // the program's port field
constexpr std::uint16_t kFirebirdPort = 3050;
// Generous: a Debug build with sanitizers starts and stops slowly. Only a hang runs out of it.
constexpr auto kPatience = 60s;

int Socket(int family) {
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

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

// Where the program runs. As root, where network namespaces may be made, this process moves into
// a network of its own with only the loopback interface, so a copy of the program serving 5201 on
// the machine does not get in the way; port 3050 there is relayed to the machine's Firebird
// server. Elsewhere the program needs the machine's port 5201 free.
class Network {
  public:
    static Network& Get() {
        static Network network;
        return network;
    }
    bool Isolated() const { return isolated_; }

  private:
    Network() {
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

    bool isolated_ = false;
};

// One copy of the program, started in a folder of its own (its settings and logs live beside the
// executable) without a display.
class Program {
  public:
    explicit Program(const support::TempDir& dir) {
        const std::filesystem::path executable = dir.path() / "talvane";
        std::error_code linked;
        std::filesystem::create_hard_link(TALVANE_PROGRAM, executable, linked);
        if (linked) {
            std::filesystem::copy_file(TALVANE_PROGRAM, executable);
        }
        support::WriteFile(dir.path() / "Korvel.ini", "[FIREBIRD]\r\nServer=127.0.0.1\r\n");
        support::WriteFile(dir.path() / "KORVEL_LOG.txt", "");
        output_ = dir.File("output.txt");

        // Everything the child needs is made before fork: only async-signal-safe calls there.
        std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "TEMP=" + dir.Folder()};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view variable(*entry);
            const auto named = [&](std::string_view name) {
                return variable.starts_with(std::string(name) + "=");
            };
            if (!named("QT_QPA_PLATFORM") && !named("TEMP") && !named("DISPLAY") &&
                !named("WAYLAND_DISPLAY")) {
                environment.emplace_back(variable);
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
    ~Program() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Waits until the port accepts connections; false when the program ended before.
    bool WaitForPort() {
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

    // Waits for the program to end by itself; false when it is still running after the wait.
    bool WaitForEnd() {
        for (auto deadline = std::chrono::steady_clock::now() + kPatience;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
            if (Ended()) {
                return true;
            }
        }
        return false;
    }

    pid_t Pid() const { return pid_; }
    int Status() const { return status_.value_or(-1); }
    std::string Output() const { return support::ReadFile(output_); }

  private:
    bool Ended() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
        }
        return status_.has_value();
    }

    pid_t pid_ = -1;
    std::string output_;
    std::optional<int> status_;
};

// GET with user "user", password "852"; returns the whole answer, or "" when none came.
std::string Get(const std::string& target) {
    const int fd = Connect(kProgramPort);
    if (fd < 0) {
        return {};
    }
    const std::string request = "GET " + target +
                                " HTTP/1.1\r\nHost: localhost\r\n"
                                "Authorization: Basic dXNlcjo4NTI=\r\nConnection: close\r\n\r\n";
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

struct CasoSinal {
    const char* name;
    int signal;
};

class TerminationTest : public ::testing::TestWithParam<CasoSinal> {};

TEST_P(TerminationTest, EndsTheProgramCleanlyAfterTheDatabaseWasReached) {
    if (!Network::Get().Isolated()) {
        if (const int fd = Connect(kProgramPort); fd >= 0) {
            ::close(fd);
            GTEST_SKIP() << "port 5201 is taken on this machine: stop the program serving it, or "
                            "run as root, where the test gets a network of its own";
        }
    }
    support::TempDir dir;
    Program program(dir);
    ASSERT_TRUE(program.WaitForPort()) << "the program did not start serving:\n"
                                       << program.Output();

    // The list comes as a JSON array only from the database; without it the answer is still
    // 200, with "ERRO: " and the reason as the body.
    const std::string answer = Get("/api/clientes");
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << "the program did not answer:\n"
                                                           << answer;
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    ASSERT_TRUE(body.starts_with("[")) << "the database was not reached: " << body;

    ASSERT_EQ(::kill(program.Pid(), GetParam().signal), 0);
    ASSERT_TRUE(program.WaitForEnd()) << "still running " << kPatience.count() << " s after "
                                      << ::strsignal(GetParam().signal) << ":\n"
                                      << program.Output();
    EXPECT_TRUE(WIFEXITED(program.Status()) && WEXITSTATUS(program.Status()) == 0)
        << "wait status " << program.Status() << ":\n"
        << program.Output();
    const int late = Connect(kProgramPort);
    EXPECT_LT(late, 0) << "port 5201 still accepts connections";
    if (late >= 0) {
        ::close(late);
    }
}

INSTANTIATE_TEST_SUITE_P(Sinais, TerminationTest,
                         ::testing::Values(CasoSinal{"Term", SIGTERM}, CasoSinal{"Int", SIGINT}),
                         support::CaseName());

}  // namespace
