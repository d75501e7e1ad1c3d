/*
 * Tests the desktop autostart entry: a .desktop file under $XDG_CONFIG_HOME/autostart, or under
 * $HOME/.config/autostart when that variable is empty or relative. The fixture points the variable
 * at a temporary folder. Registering writes an Exec line with Hidden=false. Unregistering with an
 * empty command keeps the file, with an empty Exec and Hidden=true, and reading it back then gives
 * an empty command rather than none. Commands go into Exec and come back through an encoding whose
 * quoting must survive the round trip.
 */
#include "platform/Autostart.h"

#include <gtest/gtest.h>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

using Command = std::vector<std::string>;

class AutostartTest : public ::testing::Test {
  protected:
    support::TempDir config_;
    // Members are built in the order they are declared, so config_ exists before xdg_ and entry_
    // use its path.
    support::EnvGuard xdg_{"XDG_CONFIG_HOME", config_.path().string()};
    const std::string entry_ = config_.File("autostart/Lumbrant.desktop");
};

TEST_F(AutostartTest, EntryLiesInTheXdgAutostartFolder) {
    EXPECT_EQ(platform::AutostartEntryPath("Lumbrant"), entry_);
    support::TempDir home;
    support::EnvGuard homeGuard("HOME", home.path().string());
    // An empty value and a relative path are both ignored, and the folder falls back under HOME.
    for (const char* xdg : {"", "relative/folder"}) {
        support::EnvGuard unset("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(platform::AutostartFolder(), home.Folder() + ".config/autostart/");
    }
}

TEST_F(AutostartTest, NoEntryIsNotRegistered) {
    EXPECT_FALSE(platform::ReadAutostartCommand("Lumbrant").has_value());
    EXPECT_FALSE(platform::IsAutostartRegistered("Lumbrant"));
}

TEST_F(AutostartTest, RegisterUnregisterAndRegisterAgain) {
    const Command command = {"/opt/my app/talvane", "/MINIMIZED"};
    ASSERT_TRUE(platform::WriteAutostartCommand("Lumbrant", command));
    EXPECT_TRUE(platform::IsAutostartRegistered("Lumbrant"));
    EXPECT_EQ(platform::ReadAutostartCommand("Lumbrant"), command);
    const std::string registered = support::ReadFile(entry_);
    EXPECT_NE(registered.find("Exec=\"/opt/my app/talvane\" /MINIMIZED\n"), std::string::npos);
    EXPECT_NE(registered.find("Hidden=false\n"), std::string::npos);

    ASSERT_TRUE(platform::WriteAutostartCommand("Lumbrant", {}));
    EXPECT_FALSE(platform::IsAutostartRegistered("Lumbrant"));
    // The entry still exists, so the result is an empty command and not an empty optional.
    EXPECT_EQ(platform::ReadAutostartCommand("Lumbrant"), Command{});
    const std::string unregistered = support::ReadFile(entry_);
    EXPECT_NE(unregistered.find("\nExec=\n"), std::string::npos);
    EXPECT_NE(unregistered.find("Hidden=true\n"), std::string::npos);

    ASSERT_TRUE(platform::WriteAutostartCommand("Lumbrant", {"/usr/bin/talvane"}));
    EXPECT_EQ(platform::ReadAutostartCommand("Lumbrant"), Command{"/usr/bin/talvane"});
}

TEST_F(AutostartTest, FolderThatCannotBeMadeFailsTheWrite) {
    // A regular file stands where the autostart folder's parent should be, so the folder cannot be
    // created.
    support::WriteFile(config_.File("file"), "");
    support::EnvGuard xdg("XDG_CONFIG_HOME", config_.File("file"));
    EXPECT_FALSE(platform::WriteAutostartCommand("Lumbrant", {"/usr/bin/talvane"}));
}

TEST(ExecValueTest, QuotingSurvivesTheRoundTrip) {
    struct Case {
        Command command;
        std::string value;
    };
    // Each value is shown as a C++ literal: a single backslash in the path becomes four in the
    // Exec value. Arguments with spaces, quotes, '$', backslashes or a tab are quoted, '%' is
    // doubled without quoting, and an empty argument becomes "".
    const Case cases[] = {
        {{"/usr/bin/talvane", "/MINIMIZED"}, "/usr/bin/talvane /MINIMIZED"},
        {{"/opt/my app/talvane"}, "\"/opt/my app/talvane\""},
        {{"/opt/it's/t"}, "\"/opt/it's/t\""},
        {{"/a/\"q\"/$HOME"}, "\"/a/\\\\\"q\\\\\"/\\\\$HOME\""},
        {{"/a/back\\slash"}, "\"/a/back\\\\\\\\slash\""},
        {{"/a/100%"}, "/a/100%%"},
        {{"/a/tab\there"}, "\"/a/tab\\there\""},
        {{"", "x"}, "\"\" x"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::EncodeExecValue(c.command), c.value) << c.value;
        EXPECT_EQ(platform::DecodeExecValue(c.value), c.command) << c.value;
    }
}

}  // namespace
