#include <gtest/gtest.h>

#include "core/TFuncoes.h"
#include "platform/Autostart.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

using Command = std::vector<std::string>;

// The entry goes to a throw-away autostart folder, never the user's own.
class ResidentTest : public ::testing::Test {
  protected:
    support::TempDir dir_;
    support::EnvGuard xdg_{"XDG_CONFIG_HOME", dir_.File("config")};
};

TEST_F(ResidentTest, RegisterUnregisterRegisterAgain) {
    EXPECT_FALSE(TFuncoes::EstaResident());

    // The data is an unquoted command line, as the Windows Run value holds it;
    // a program folder with blanks must still come out as one argument.
    support::WriteFile(dir_.File("my talvane"), "");
    const std::string program = dir_.File("my talvane");
    TFuncoes::Resident(program + " /MINIMIZED");
    EXPECT_TRUE(TFuncoes::EstaResident());
    EXPECT_EQ(platform::ReadAutostartCommand("Lumbrant"), (Command{program, "/MINIMIZED"}));

    TFuncoes::Resident("");
    EXPECT_FALSE(TFuncoes::EstaResident());
    EXPECT_EQ(platform::ReadAutostartCommand("Lumbrant"), Command{});  // entry still there

    TFuncoes::Resident(program + " /MINIMIZED");
    EXPECT_TRUE(TFuncoes::EstaResident());
}

TEST_F(ResidentTest, CommandLineSplitting) {
    support::WriteFile(dir_.File("a b"), "");
    const std::pair<std::string, Command> cases[] = {
        {dir_.File("a b") + " /MINIMIZED", {dir_.File("a b"), "/MINIMIZED"}},
        {"\"/x y/prog\" /MINIMIZED", {"/x y/prog", "/MINIMIZED"}},
        {"/usr/bin/nao-existe /MINIMIZED", {"/usr/bin/nao-existe /MINIMIZED"}},
        {"/bin/sh", {"/bin/sh"}},
    };
    for (const auto& [data, command] : cases) {
        TFuncoes::Resident(data);
        EXPECT_EQ(platform::ReadAutostartCommand("Lumbrant"), command) << data;
    }
}

TEST_F(ResidentTest, UnwritableAutostartFolderIsAnError) {
    support::WriteFile(dir_.File("file"), "");
    support::EnvGuard xdg("XDG_CONFIG_HOME", dir_.File("file"));
    EXPECT_THROW(TFuncoes::Resident("/bin/sh"), EInOutError);
}

}  // namespace
