// The database server stops while clients keep using the client routes, on a Firebird server of
// the test's own: the program answers errors, serves on, and serves the database again by itself
// once the server is back.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "ProgramProcess.h"
#include "support/TempDir.h"
#include "support/firebird/PrivateFirebird.h"

namespace {

using namespace program_test;
using namespace std::chrono_literals;

std::string Body(const std::string& answer) {
    const auto at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// Asks until `good` holds for the answer, for up to the test's patience.
template <class Good>
bool Eventually(const std::string& target, Good good) {
    return support::Eventually([&] { return good(Call("GET", target)); }, kPatience, 100ms);
}

TEST(DatabaseOutageTest, FirebirdStoppedUnderLoadGivesErrorsAndTheProgramRecoversByItself) {
    if (const auto why = WhyPortUnavailable()) {
        GTEST_SKIP() << *why;
    }
    if (!support::PrivateFirebird::Possible()) {
        GTEST_SKIP() << "a Firebird server of the test's own needs root";
    }
    // Started after the test got its network: the program reaches it there.
    support::PrivateFirebird firebird;
    const std::string database = firebird.CreateDatabase();
    support::TempDir dir;
    Program program(
        dir, {}, "Port=" + std::to_string(firebird.Port()) + "\r\nDatabase=" + database + "\r\n");
    ASSERT_TRUE(program.WaitForPort()) << program.Output();
    ASSERT_TRUE(Body(Call("GET", "/api/clientes")).starts_with("[")) << program.Output();

    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 20; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0; !stop; ++i) {
                const std::string answer =
                    c % 2 == 0 ? Call("GET", c % 4 == 0 ? "/api/clientes" : "/api/clientes/1")
                               : Call("POST", "/api/clientes",
                                      "{\"Nome\":\"carga " + std::to_string(c) + "-" +
                                          std::to_string(i) + "\"}");
                answered += answer.starts_with("HTTP/1.1 ") ? 1 : 0;
            }
        });
    }
    // Each client under way before the server stops, and again after it stopped.
    const auto answersGrowBy = [&](int more) {
        const int from = answered;
        return support::Eventually([&] { return answered >= from + more; });
    };
    EXPECT_TRUE(answersGrowBy(20)) << program.Output();
    firebird.Stop();
    EXPECT_TRUE(answersGrowBy(20)) << "the clients got no answers during the outage";

    EXPECT_TRUE(Call("GET", "/api/").starts_with("HTTP/1.1 200 OK\r\n")) << program.Output();
    EXPECT_TRUE(Body(Call("GET", "/api/clientes")).starts_with("ERRO: "));
    EXPECT_TRUE(Call("GET", "/api/clientes/1").starts_with("HTTP/1.1 500 "));
    EXPECT_TRUE(answersGrowBy(1)) << "the clients got no answers during the outage";

    firebird.Start();
    EXPECT_TRUE(Eventually("/api/clientes",
                           [](const std::string& answer) { return Body(answer).starts_with("["); }))
        << "the database is back, the program does not serve it:\n"
        << program.Output();
    stop = true;
    for (auto& client : clients) {
        client.join();
    }

    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    ASSERT_TRUE(program.WaitForEnd()) << program.Output();
    EXPECT_TRUE(WIFEXITED(program.Status()) && WEXITSTATUS(program.Status()) == 0)
        << "wait status " << program.Status() << ":\n"
        << program.Output();
    for (const char* report : {"AddressSanitizer", "runtime error", "terminate called"}) {
        EXPECT_EQ(program.Output().find(report), std::string::npos) << program.Output();
    }
}

}  // namespace
