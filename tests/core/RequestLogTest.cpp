/*
 * Tests core::RequestLog, which writes entries to kFileName in a logs folder beside the executable
 * unless SetFolderForTesting names another. Each case redirects it to a temporary folder, and
 * TearDown passes {} to restore the default. ReadLog flushes before reading the file. The cases
 * check that the folder is created and every entry is one CR LF line with control and
 * line-separator characters escaped. They also check that concurrent entries stay whole and that a
 * folder which cannot be made never throws into the caller.
 */
#include "core/RequestLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Paths.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class RequestLogTest : public testing::Test {
  protected:
    // Without this reset a case's temporary folder would carry into the next case,
    // DefaultsToLogsBesideTheExecutable included.
    void TearDown() override { core::RequestLog::SetFolderForTesting({}); }
    std::string ReadLog() {
        // Entries may not yet be on disk until Flush is called.
        core::RequestLog::Flush();
        return support::ReadFile(folder_ / "logs" / core::RequestLog::kFileName);
    }
    support::TempDir dir_;
    // A reference into dir_, which is declared first and so already built.
    const fs::path& folder_ = dir_.path();
};

TEST_F(RequestLogTest, DefaultsToLogsBesideTheExecutable) {
    EXPECT_EQ(core::RequestLog::Folder(), platform::ExecutableFolder() + "logs");
}

TEST_F(RequestLogTest, CreatesTheFolderAndWritesCrLfLines) {
    core::RequestLog::SetFolderForTesting((folder_ / "logs").string());
    core::RequestLog::Info("ITENS NA LISTA: 0");
    core::RequestLog::Info("José d'Ávila");
    const std::string text = ReadLog();
    EXPECT_NE(text.find("ITENS NA LISTA: 0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("José d'Ávila\r\n"), std::string::npos) << text;
}

// Every value goes in as one line, whatever it holds: a stored client name with CR LF and a
// made-up entry stays inside the entry that logs it.
TEST_F(RequestLogTest, ControlCharactersCannotForgeALine) {
    core::RequestLog::SetFolderForTesting((folder_ / "logs").string());
    const struct {
        std::string value;
        std::string logged;
    } cases[] = {
        {"Ana\r\n2024-01-01 00:00:00.000 [error] forjada",
         "Ana\\r\\n2024-01-01 00:00:00.000 [error] forjada"},
        {"só\nLF", "só\\nLF"},
        {"tab\tnul" + std::string(1, '\0') + "del\x7F", "tab\\tnul\\x00del\\x7F"},
        {"nel\u0085sep\u2028par\u2029", "nel\\u0085sep\\u2028par\\u2029"},
        {"José d'Ávila €", "José d'Ávila €"},
    };
    for (const auto& c : cases) {
        core::RequestLog::Info("nome " + c.value + " fim");
    }
    std::istringstream lines(ReadLog());
    std::vector<std::string> entries;
    // getline splits on LF only, so each entry keeps its CR, hence the "fim\r" ending checked
    // below.
    for (std::string line; std::getline(lines, line);) {
        entries.push_back(line);
    }
    // Five values give five entries only if no escape let a line break through.
    ASSERT_EQ(entries.size(), std::size(cases));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(entries[i].ends_with("nome " + cases[i].logged + " fim\r")) << entries[i];
    }
}

TEST_F(RequestLogTest, LinesFromManyThreadsStayWhole) {
    core::RequestLog::SetFolderForTesting((folder_ / "logs").string());
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                core::RequestLog::Info("thread " + std::to_string(t) + " line " +
                                       std::to_string(i) + " end");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::istringstream lines(ReadLog());
    int whole = 0;
    for (std::string line; std::getline(lines, line);) {
        // 8 threads × 200 lines = 1600 entries, each ending in " end".
        ASSERT_TRUE(line.ends_with(" end\r")) << line;
        ++whole;
    }
    EXPECT_EQ(whole, kThreads * kLines);
}

TEST_F(RequestLogTest, AFolderThatCannotBeCreatedNeverFailsTheCaller) {
    // A regular file at folder_/file makes creating folder_/file/logs impossible.
    support::WriteFile(folder_ / "file", "x");
    core::RequestLog::SetFolderForTesting((folder_ / "file" / "logs").string());
    EXPECT_NO_THROW(core::RequestLog::Info("lost"));
    EXPECT_NO_THROW(core::RequestLog::Error("lost"));
    EXPECT_FALSE(fs::exists(folder_ / "file" / "logs"));
}

}  // namespace
