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
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        if (read().find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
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
    const std::string error = "Erro: Não foi possível escutar na porta 5201";
    EXPECT_TRUE(Shows([&] { return second.Output(); }, "talvane: " + error)) << second.Output();
    EXPECT_TRUE(Shows([&] { return support::ReadFile(secondDir.path() / "KORVEL_LOG.txt"); },
                      // The log is Windows-1252.
                      "Erro: N\xE3o foi poss\xEDvel escutar na porta 5201"))
        << support::ReadFile(secondDir.path() / "KORVEL_LOG.txt");
    EXPECT_TRUE(
        Call("GET", "/api/").starts_with("HTTP/1.1 200 OK\r\n"));  // the first copy serves on
}

}  // namespace
