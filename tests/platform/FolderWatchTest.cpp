// Waits that wake when a folder changes, end when woken from another thread, and fall back to
// their timeout where notifications do not come (switched off, or lost in a full queue).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/FolderWatch.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Long enough that a wait which returns true was ended by what the test did, not by its timeout.
constexpr auto kLonga = 60s;

TEST(FolderWatch, AFileWrittenIntoTheFolderEndsTheWait) {
    support::TempDir dir;
    platform::FolderWatch vigia(dir.path().string());
    ASSERT_TRUE(vigia.Active());
    std::thread escritor([&] { support::WriteFile(dir.path() / "resp.001", "000-000 = CRT\r\n"); });
    EXPECT_TRUE(vigia.WaitForChange(kLonga));
    escritor.join();
}

// A change that came before the wait began is not lost: the wait ends at once.
TEST(FolderWatch, AChangeBeforeTheWaitIsRemembered) {
    support::TempDir dir;
    platform::FolderWatch vigia(dir.path().string());
    support::WriteFile(dir.path() / "intpos.sts", "x");
    EXPECT_TRUE(vigia.WaitForChange(kLonga));
    // Consumed: a quiet folder now lets the (short) wait run out.
    EXPECT_FALSE(vigia.WaitForChange(10ms));
}

TEST(FolderWatch, AWakerEndsTheWaitAndEveryLaterOne) {
    support::TempDir dir;
    platform::FolderWatch vigia(dir.path().string());
    platform::Waker despertador;
    EXPECT_FALSE(despertador.Awake());
    std::thread outro([&] { despertador.Wake(); });
    EXPECT_TRUE(vigia.WaitForChange(kLonga, &despertador));
    outro.join();
    EXPECT_TRUE(despertador.Awake());
    EXPECT_TRUE(vigia.WaitForChange(kLonga, &despertador));
    EXPECT_TRUE(platform::WaitUnlessWoken(kLonga, &despertador));
}

// Switched off (as on a folder where notifications never arrive), a wait lasts its timeout and
// a change does not end it: the caller's polling is all that is left.
TEST(FolderWatch, SwitchedOffEveryWaitLastsItsTimeout) {
    support::TempDir dir;
    platform::FolderWatch::SetEnabled(false);
    platform::FolderWatch vigia(dir.path().string());
    platform::FolderWatch::SetEnabled(true);
    EXPECT_FALSE(vigia.Active());
    support::WriteFile(dir.path() / "resp.001", "x");
    EXPECT_FALSE(vigia.WaitForChange(20ms));
}

// More changes than the kernel keeps: the overflow counts as a change, and the watch goes on
// reporting changes afterwards.
TEST(FolderWatch, AnOverflowingQueueIsSurvived) {
    if (platform::kPathSeparator == '\\') {
        GTEST_SKIP() << "the notification queue that overflows is inotify's; on Windows a change "
                        "list longer than the buffer completes empty and counts as any change, "
                        "and 20000 files take minutes under Wine, whose own inotify queue then "
                        "drops the notice";
    }
    support::TempDir dir;
    platform::FolderWatch vigia(dir.path().string());
    ASSERT_TRUE(vigia.Active());
    const fs::path arquivo = dir.path() / "f";
    for (int i = 0; i < 20000; ++i) {
        support::WriteFile(arquivo, "x");
        fs::remove(arquivo);
    }
    EXPECT_TRUE(vigia.WaitForChange(kLonga));
    while (vigia.WaitForChange(10ms)) {
    }
    std::thread escritor([&] { support::WriteFile(dir.path() / "depois", "x"); });
    EXPECT_TRUE(vigia.WaitForChange(kLonga));
    escritor.join();
}

}  // namespace
