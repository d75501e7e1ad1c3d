// A second copy of the program started while the first one serves: without a display nobody sees
// its window, so it must say elsewhere why it does not serve.

#include <gtest/gtest.h>

#include <thread>

#include "ProgramProcess.h"
#include "support/TempDir.h"

namespace {

using namespace program_test;
using namespace std::chrono_literals;

// Waits until `text` turns up in what `read` gives.
template <class Read>
bool Shows(Read read, const std::string& text) {
    return support::Eventually([&] { return read().find(text) != std::string::npos; });
}

TEST(SecondCopyTest, WithoutADisplayTheStartErrorGoesToStandardErrorAndTheLog) {
    if (const auto why = WhyPortUnavailable()) {
        GTEST_SKIP() << *why;
    }
    support::TempDir firstDir;
    Program first(firstDir);
    ASSERT_TRUE(first.WaitForPort()) << first.Output();

    support::TempDir secondDir;
    Program second(secondDir);
    // Both serve the port of this test.
    const std::string port = std::to_string(ProgramPort());
    const std::string error = "Erro: Não foi possível escutar na porta " + port;
    EXPECT_TRUE(Shows([&] { return second.Output(); }, "talvane: " + error)) << second.Output();
    EXPECT_TRUE(Shows([&] { return support::ReadFile(secondDir.path() / "KORVEL_LOG.txt"); },
                      // The log is Windows-1252.
                      "Erro: N\xE3o foi poss\xEDvel escutar na porta " + port))
        << support::ReadFile(secondDir.path() / "KORVEL_LOG.txt");
    EXPECT_TRUE(
        Call("GET", "/api/").starts_with("HTTP/1.1 200 OK\r\n"));  // the first copy serves on
}

}  // namespace
