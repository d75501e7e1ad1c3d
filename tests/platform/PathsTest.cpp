#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/EnvGuard.h"

namespace {

using platform::ExecutableFolder;

TEST(ExecutablePathTest, FolderAndNameMakeTheFullPath) {
    EXPECT_EQ(platform::ExecutableName(), "platform_tests");
    EXPECT_EQ(ExecutableFolder().back(), '/');
    EXPECT_EQ(ExecutableFolder() + platform::ExecutableName(), platform::ExecutablePath());
    EXPECT_EQ(platform::ExecutablePath().front(), '/');
}

struct EnvCase {
    std::optional<std::string> value;
    std::string expected;
};

TEST(TempFolderTest, FollowsTmpdirWithTrailingSeparator) {
    const EnvCase cases[] = {
        {std::nullopt, "/tmp/"}, {"", "/tmp/"}, {"/var/x", "/var/x/"}, {"/var/x/", "/var/x/"}};
    for (const auto& c : cases) {
        support::EnvGuard tmpdir("TMPDIR", c.value);
        EXPECT_EQ(platform::TempFolder(), c.expected) << c.value.value_or("<unset>");
    }
}

TEST(ConfigIniPathTest, UsesTempOrTheExecutableFolder) {
    const EnvCase cases[] = {{std::nullopt, ExecutableFolder() + "CONFIG.ini"},
                             {"", ExecutableFolder() + "CONFIG.ini"},
                             {"/home/u/tmp", "/home/u/tmp/CONFIG.ini"},
                             {"/home/u/tmp/", "/home/u/tmp/CONFIG.ini"}};
    for (const auto& c : cases) {
        support::EnvGuard temp("TEMP", c.value);
        EXPECT_EQ(platform::ConfigIniPath(), c.expected) << c.value.value_or("<unset>");
    }
}

TEST(PathJoinTest, TrailingSeparator) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"/", "/"}, {"/a", "/a/"}, {"/a/", "/a/"}, {"/a//", "/a/"}, {"a b", "a b/"}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(platform::IncludeTrailingSeparator(in), out) << in;
    }
}

TEST(PathJoinTest, JoinsWithSingleSeparators) {
    struct Case {
        std::vector<std::string_view> parts;
        std::string expected;
    };
    const Case cases[] = {
        {{"/a/", "req", "intpos.001"}, "/a/req/intpos.001"},
        {{"/a", "/req/", "/x"}, "/a/req/x"},
        {{"/a", "", "x"}, "/a/x"},
        {{"", "rel", "x"}, "rel/x"},
        {{"/", "tmp"}, "/tmp"},
        {{"/a", "b/"}, "/a/b/"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::JoinPath(c.parts), c.expected) << c.expected;
    }
}

}  // namespace
