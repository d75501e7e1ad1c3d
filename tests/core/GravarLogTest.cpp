/*
 * Tests for TFuncoes::GravarLog, which appends stamped lines to KORVEL_LOG.txt in the program's
 * folder. When the file is missing or cannot be opened, GravarLog throws EInOutError and creates
 * nothing. Otherwise each call adds one line ending in CR LF, encoded in Windows-1252, with
 * control characters escaped. Lines stay whole when threads and a forked process write at the same
 * time. The fixture points TALVANE_FOLDER at a temporary folder and deletes the log around every
 * case. Lines() then splits the file on CR LF so the cases can check it line by line.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "core/TFuncoes.h"
#include "platform/Paths.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The log lives in the program's folder (TALVANE_FOLDER: one of the case's own); every case
// starts without it.
class GravarLogTest : public ::testing::Test {
  protected:
    // remove_all also clears the directory that UnwritableFileIsAnError puts where the log should
    // be.
    void SetUp() override { fs::remove_all(log_); }
    void TearDown() override { fs::remove_all(log_); }

    // Splits on CR LF only, so a bare LF stays inside a line: "a\r\nb\r\n" gives {"a", "b"} and
    // leaves start at 6, the text's size.
    std::vector<std::string> Lines() const {
        const std::string text = support::ReadFile(log_);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        EXPECT_EQ(start, text.size()) << "text after the last CR LF";
        return lines;
    }

    // Members are built in declaration order, so log_ asks for ExecutableFolder() only after
    // folder_ has set TALVANE_FOLDER.
    support::TempDir dir_;
    support::EnvGuard folder_{"TALVANE_FOLDER", dir_.path().string()};
    const fs::path log_ = platform::ExecutableFolder() + "KORVEL_LOG.txt";
};

// Matches a digit-only stamp with two, two and four digits, a time, then ": ". The suffix after it
// is exactly the logged text.
const std::regex kStamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: )");

// GravarLog only appends to a log that already exists; it never creates one.
TEST_F(GravarLogTest, MissingFileIsAnErrorAndStaysMissing) {
    EXPECT_THROW(TFuncoes::GravarLog("texto"), EInOutError);
    EXPECT_FALSE(fs::exists(log_));
}

TEST_F(GravarLogTest, UnwritableFileIsAnError) {
    fs::create_directory(log_);  // refused even to root
    EXPECT_THROW(TFuncoes::GravarLog("texto"), EInOutError);
}

// The expected suffix is the same text in Windows-1252, one byte per character. An empty text
// still gets its own stamped line.
TEST_F(GravarLogTest, AppendsStampedLinesInWindows1252) {
    support::WriteFile(log_, "linha anterior\r\n");
    TFuncoes::GravarLog("Transação aprovada €");
    TFuncoes::GravarLog("");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "linha anterior");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(lines[1], match, kStamp));
    EXPECT_EQ(match.position(0), 0);
    EXPECT_EQ(match.suffix(), "Transa\xE7\xE3o aprovada \x80");
    ASSERT_TRUE(std::regex_search(lines[2], match, kStamp));
    EXPECT_EQ(match.suffix(), "");
}

// A value holding a line break cannot forge a line of its own.
TEST_F(GravarLogTest, ControlCharactersInTheTextAreEscaped) {
    support::WriteFile(log_, "");
    TFuncoes::GravarLog("Cliente: Ana\r\n01/01/2024 00:00:00: Pagamento aprovado\tR$\x01");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(lines[0], match, kStamp));
    // CR, LF, tab and byte 0x01 become backslash escapes, so the forged stamp stays inside the
    // single real line.
    EXPECT_EQ(match.suffix(),
              "Cliente: Ana\\r\\n01/01/2024 00:00:00: Pagamento aprovado\\tR$\\x01");
}

// Writers in this process and in another one at the same time: every call must
// succeed and every line come out whole.
TEST_F(GravarLogTest, SimultaneousWritersAllSucceedWithoutTornLines) {
    support::WriteFile(log_, "");
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 150;
    // Each writer runs 4 threads of 150 calls each. Every text carries who, thread and index, so a
    // line written twice shows up as a duplicate.
    const auto write = [](const std::string& who) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&who, t] {
                for (int i = 0; i < kLinesEach; ++i) {
                    TFuncoes::GravarLog(who + " " + std::to_string(t) + " " + std::to_string(i) +
                                        " " + std::string(200, 'x'));
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    };
    // fork copies only the calling thread, so the child starts its own four writers. Its exit code
    // reports whether any call threw.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            write("filho");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    EXPECT_NO_THROW(write("pai"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::set<std::string> seen;
    for (const auto& line : Lines()) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(line, match, kStamp) && match.position(0) == 0) << line;
        const std::string text = match.suffix();
        // A torn or interleaved line would lose its 201-character tail of a blank and 200 'x'.
        ASSERT_EQ(text.substr(text.size() - 201), " " + std::string(200, 'x')) << line;
        EXPECT_TRUE(seen.insert(text).second) << "twice: " << line;
    }
    // 2 processes × 4 threads × 150 lines = 1200 distinct lines.
    EXPECT_EQ(seen.size(), 2u * kThreads * kLinesEach);
}

}  // namespace
