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
    void TearDown() override { core::RequestLog::SetFolderForTesting({}); }
    std::string ReadLog() {
        core::RequestLog::Flush();
        return support::ReadFile(folder_ / "logs" / core::RequestLog::kFileName);
    }
    support::TempDir dir_;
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
        ASSERT_TRUE(line.ends_with(" end\r")) << line;
        ++whole;
    }
    EXPECT_EQ(whole, kThreads * kLines);
}

TEST_F(RequestLogTest, AFolderThatCannotBeCreatedNeverFailsTheCaller) {
    support::WriteFile(folder_ / "file", "x");
    core::RequestLog::SetFolderForTesting((folder_ / "file" / "logs").string());
    EXPECT_NO_THROW(core::RequestLog::Info("lost"));
    EXPECT_NO_THROW(core::RequestLog::Error("lost"));
    EXPECT_FALSE(fs::exists(folder_ / "file" / "logs"));
}

}  // namespace
