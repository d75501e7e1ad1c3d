// Starts the real program in a folder of its own, lets it reach the database (which makes the
// Firebird client library install its signal handlers) and asks it to end with a signal.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ProgramProcess.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

using namespace program_test;
using namespace std::chrono_literals;

// GET with the credentials; returns the whole answer, or "" when none came.
std::string Get(const std::string& target) {
    return Call("GET", target);
}

struct CasoSinal {
    const char* name;
    int signal;
};

class TerminationTest : public ::testing::TestWithParam<CasoSinal> {};

TEST_P(TerminationTest, EndsTheProgramCleanlyAfterTheDatabaseWasReached) {
    if (const auto why = WhyPortUnavailable()) {
        GTEST_SKIP() << *why;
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
    const int late = Connect(ProgramPort());
    EXPECT_LT(late, 0) << "port " << ProgramPort() << " still accepts connections";
    if (late >= 0) {
        ::close(late);
    }
}

// SIGTERM while twenty clients keep reading and writing client records: the program stops in
// order (no new requests, those in progress answered, only then the logs and the database go),
// ends with 0 and without a sanitizer report, and every record it committed was answered.
class TerminationUnderLoadTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminationUnderLoadTest, AnswersWhatItCommittedAndExitsCleanly) {
    if (const auto why = WhyPortUnavailable()) {
        GTEST_SKIP() << *why;
    }
    ProgramDatabase database;
    ASSERT_TRUE(database.Created()) << "is the Firebird server up? (scripts/firebird-up.sh)";
    support::TempDir dir;
    Program program(dir, {}, database.KorvelLine());
    ASSERT_TRUE(program.WaitForPort()) << program.Output();

    const std::string marker =
        "term" + std::to_string(::getpid()) + "r" + std::to_string(GetParam());
    std::atomic<int> created{0};
    std::atomic<int> listed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 20; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0;; ++i) {
                if (c % 2 == 0) {
                    const std::string answer = Call("GET", "/api/clientes");
                    if (answer.empty()) {
                        return;  // the program no longer takes connections
                    }
                    listed += answer.starts_with("HTTP/1.1 200 ") ? 1 : 0;
                    continue;
                }
                const std::string answer =
                    Call("POST", "/api/clientes",
                         "{\"Nome\":\"" + marker + "-" + std::to_string(c) + "-" +
                             std::to_string(i) + "\",\"Cgc\":\"1\",\"Ie\":\"2\"}");
                if (answer.empty()) {
                    return;
                }
                created += answer.find("Cliente cadastrado com sucesso!") != std::string::npos;
            }
        });
    }
    support::Eventually([&] { return created >= 20 && listed >= 20; });
    EXPECT_GE(created, 20) << "the clients did not get going:\n" << program.Output();

    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const bool ended = program.WaitForEnd();
    for (auto& client : clients) {
        client.join();
    }
    ASSERT_TRUE(ended) << "still running after SIGTERM:\n" << program.Output();
    EXPECT_TRUE(WIFEXITED(program.Status()) && WEXITSTATUS(program.Status()) == 0)
        << "wait status " << program.Status() << ":\n"
        << program.Output();
    for (const char* report :
         {"AddressSanitizer", "LeakSanitizer", "runtime error", "terminate called"}) {
        EXPECT_EQ(program.Output().find(report), std::string::npos) << program.Output();
    }
    EXPECT_EQ(database.CountNamesStartingWith(marker + "-"), created.load())
        << "records committed without an answer, or answered without being committed";
}

INSTANTIATE_TEST_SUITE_P(Vezes, TerminationUnderLoadTest, ::testing::Range(1, 4));

// SIGTERM while a request waits for a database server that takes the connection and never
// answers, longer than the stop's grace: the request is abandoned unanswered, and the program
// still ends, with 0, instead of waiting for it or tearing down what it uses.
TEST(AbandonedRequestTest, ARequestThatOutlastsTheStopGraceDoesNotHoldTheEnd) {
    if (const auto why = WhyPortUnavailable()) {
        GTEST_SKIP() << *why;
    }
    const int mudo = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(mudo, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    ASSERT_EQ(::bind(mudo, reinterpret_cast<sockaddr*>(&endereco), tamanho), 0);
    ASSERT_EQ(::listen(mudo, 16), 0);
    ASSERT_EQ(::getsockname(mudo, reinterpret_cast<sockaddr*>(&endereco), &tamanho), 0);

    support::TempDir dir;
    Program program(dir, {},
                    "Server=127.0.0.1\r\nPort=" + std::to_string(ntohs(endereco.sin_port)) +
                        "\r\nCmdExecTimeout=600000\r\n");
    ASSERT_TRUE(program.WaitForPort()) << program.Output();
    auto pendente = std::async(std::launch::async, [] { return Get("/api/clientes"); });
    // The request is at the database server once its connection waits to be taken.
    pollfd chegada{mudo, POLLIN, 0};
    ASSERT_EQ(::poll(&chegada, 1, static_cast<int>(kPatience.count())), 1) << program.Output();

    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    ASSERT_TRUE(program.WaitForEnd()) << "held by the request:\n" << program.Output();
    EXPECT_TRUE(WIFEXITED(program.Status()) && WEXITSTATUS(program.Status()) == 0)
        << "wait status " << program.Status() << ":\n"
        << program.Output();
    for (const char* report : {"Sanitizer", "runtime error", "terminate called"}) {
        EXPECT_EQ(program.Output().find(report), std::string::npos) << program.Output();
    }
    ASSERT_EQ(pendente.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(pendente.get(), "") << "the request was answered";
    ::close(mudo);
}

INSTANTIATE_TEST_SUITE_P(Sinais, TerminationTest,
                         ::testing::Values(CasoSinal{"Term", SIGTERM}, CasoSinal{"Int", SIGINT}),
                         support::CaseName());

}  // namespace
