/*
 * Tests the platform path helpers against this test binary and its environment: the executable's
 * name, folder and path, the temp folder taken from TMPDIR, the config file path taken from TEMP,
 * the TALVANE_FOLDER override and the separator helpers. Each table case sets or unsets its
 * variable through support::EnvGuard inside its own loop iteration.
 */
#include "platform/Paths.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

using platform::ExecutableFolder;

TEST(ExecutablePathTest, FolderAndNameMakeTheFullPath) {
    // With TALVANE_FOLDER unset, the folder is the one holding the binary, so folder plus name
    // must give back the full path.
    support::EnvGuard folder("TALVANE_FOLDER", std::nullopt);
    EXPECT_EQ(platform::ExecutableName(), "platform_tests");
    EXPECT_EQ(ExecutableFolder().back(), '/');
    EXPECT_EQ(ExecutableFolder() + platform::ExecutableName(), platform::ExecutablePath());
    EXPECT_EQ(platform::ExecutablePath().front(), '/');
}

// An update replaces the executable on disk while the program runs: the program still names
// the path it was started from (where the new version now is), never the kernel's
// "path (deleted)", so a restart from that path starts the new version.
TEST(ExecutablePathTest, StaysThePathAfterAnUpdateReplacedTheFile) {
    namespace fs = std::filesystem;
    support::TempDir dir;
    const std::string program = dir.File("talvane");
    fs::copy_file(EXECUTABLE_PATH_PROBE, program);
    int input[2];
    int output[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, the pipe ends become stdin and stdout before the copied probe is run; exit
    // code 127 marks an exec that failed.
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    std::string printed;
    char buffer[4096];
    // Reads until the probe's first line ("running") arrives, so the file is replaced only after
    // the process has started from it.
    while (printed.find('\n') == std::string::npos) {
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0) << "the program did not start";
        printed.append(buffer, static_cast<size_t>(n));
    }

    // The new copy is written under another name and renamed over the old one, so the running
    // process keeps its original file while the path now names the new one.
    fs::copy_file(EXECUTABLE_PATH_PROBE, dir.File("update"));
    fs::rename(dir.File("update"), program);
    // The newline lets the probe go on and print its path and name; closing the write end
    // afterwards gives it end of input.
    ASSERT_EQ(::write(input[1], "\n", 1), 1);
    ::close(input[1]);
    // Reads until end of file, which comes once the child has closed its stdout.
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) {
        printed.append(buffer, static_cast<size_t>(n));
    }
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(printed, "running\n" + program + "\ntalvane\n");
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
    // An unset or empty TEMP means the file sits beside the executable.
    const EnvCase cases[] = {{std::nullopt, ExecutableFolder() + "CONFIG.ini"},
                             {"", ExecutableFolder() + "CONFIG.ini"},
                             {"/home/u/tmp", "/home/u/tmp/CONFIG.ini"},
                             {"/home/u/tmp/", "/home/u/tmp/CONFIG.ini"}};
    for (const auto& c : cases) {
        support::EnvGuard temp("TEMP", c.value);
        EXPECT_EQ(platform::ConfigIniPath(), c.expected) << c.value.value_or("<unset>");
    }
}

// TALVANE_FOLDER moves the settings and logs elsewhere; the executable stays where it is.
TEST(ExecutablePathTest, TalvaneFolderMovesTheSettingsAndLogs) {
    support::EnvGuard unset("TALVANE_FOLDER", std::nullopt);
    const std::string beside = ExecutableFolder();
    const std::string path = platform::ExecutablePath();
    // An empty TALVANE_FOLDER counts as unset, and every case has a value, so the message can
    // dereference it.
    const EnvCase cases[] = {{"", beside}, {"/srv/caixa2", "/srv/caixa2/"}, {"/srv/x/", "/srv/x/"}};
    for (const auto& c : cases) {
        support::EnvGuard folder("TALVANE_FOLDER", c.value);
        EXPECT_EQ(ExecutableFolder(), c.expected) << *c.value;
        EXPECT_EQ(platform::ExecutablePath(), path);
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
    // Slashes at each join collapse to one and empty parts are skipped. A leading empty part keeps
    // the result relative, and the last part's trailing slash is kept.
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
