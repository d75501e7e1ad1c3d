// Starts the real program in a folder of its own, lets it reach the database (which makes the
// Firebird client library install its signal handlers) and asks it to end with a signal.

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "ProgramProcess.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

using namespace program_test;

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
