// What the Windows implementation does beside the shared tests: paths with "\", programs started
// without a shell with their arguments intact, the atomic replace, binary files and locks, the
// registry's Run value, the restart batch file, the spooler, the console's control events and the
// checks of a program before it is started.

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <fcntl.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Autostart.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProgramTrust.h"
#include "platform/Restart.h"
#include "platform/Spooler.h"
#include "platform/TerminationSignals.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(WindowsPaths, UseBackslashes) {
    EXPECT_EQ(platform::kPathSeparator, '\\');
    const std::string exe = platform::ExecutablePath();
    EXPECT_TRUE(exe.ends_with("\\platform_tests.exe")) << exe;
    EXPECT_EQ(platform::ExecutableName(), "platform_tests.exe");
    EXPECT_TRUE(platform::TempFolder().ends_with("\\")) << platform::TempFolder();
    EXPECT_EQ(platform::JoinPath({"C:\\TEF_DIAL\\", "\\req", "intpos.001"}),
              "C:\\TEF_DIAL\\req\\intpos.001");
    EXPECT_EQ(platform::IncludeTrailingSeparator("C:\\TEF_DIAL"), "C:\\TEF_DIAL\\");
}

// The C runtime's own rules of the command line: blanks, quotes, backslashes before a quote and
// at the end, an empty argument, text beyond ASCII.
TEST(WindowsProcess, ShellOpenPassesEveryArgumentIntact) {
    support::TempDir dir;
    const std::string out = dir.File("args.txt");
    const std::vector<std::string> args = {
        "simples", "",       "com espaço", "aspas\"dentro", "barra\\", "C:\\Pasta com espaço\\",
        "\\\\\"",  "a\\\\b", "\ttab",      "ação"};
    std::vector<std::string> all = {out};
    all.insert(all.end(), args.begin(), args.end());
    ASSERT_TRUE(platform::ShellOpen(ARGUMENT_PROBE, all));
    ASSERT_TRUE(support::Eventually([&] { return fs::exists(out); }));
    std::string expected;
    for (const std::string& arg : args) {
        expected += arg + "\n";
    }
    EXPECT_EQ(support::ReadFile(out), expected);
}

TEST(WindowsProcess, AProgramThatIsNotThereIsNotStarted) {
    support::TempDir dir;
    EXPECT_FALSE(platform::ShellOpen(dir.File("nao-existe.exe")));
    EXPECT_FALSE(platform::ShellOpen(""));
}

TEST(WindowsFiles, AtomicReplaceReplacesWholeAndKeepsTheBytes) {
    support::TempDir dir;
    const std::string file = dir.File("Korvel.ini");
    support::WriteFile(file, "antigo");
    ASSERT_TRUE(platform::AtomicReplaceFile(file, "[TEF]\r\nPATH=C:\\TEF_DIAL\\\n", 0600));
    EXPECT_EQ(support::ReadFile(file), "[TEF]\r\nPATH=C:\\TEF_DIAL\\\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // Without the owner's write bit the new file is read-only.
    ASSERT_TRUE(platform::AtomicReplaceFile(file, "somente leitura", 0400));
    const DWORD attributes = ::GetFileAttributesW(fs::path(file).c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0U);
    ::SetFileAttributesW(fs::path(file).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, ReplaceIntoAMissingFolderFailsAndLeavesNothing) {
    support::TempDir dir;
    errno = 0;
    EXPECT_FALSE(platform::AtomicReplaceFile(dir.File("falta\\x.txt"), "x", 0600));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Descriptors are binary: a line feed stays one byte, never CR LF.
TEST(WindowsFiles, OpenFileIsBinaryAndLocks) {
    support::TempDir dir;
    const std::string file = dir.File("bin.txt");
    {
        platform::FileDescriptor fd =
            platform::OpenFile(file, O_WRONLY | O_CREAT | O_EXCL | O_APPEND, 0600);
        ASSERT_TRUE(fd.valid());
        EXPECT_TRUE(platform::LockFile(fd.get()));
        EXPECT_TRUE(platform::WriteAll(fd.get(), "a\nb\x1A\r\n"));
        EXPECT_TRUE(platform::FlushFile(fd.get()));
        EXPECT_TRUE(fd.Close());
    }
    EXPECT_EQ(support::ReadFile(file), std::string("a\nb\x1A\r\n"));
    EXPECT_FALSE(platform::OpenFile(file, O_WRONLY | O_CREAT | O_EXCL).valid());
    const platform::FolderLock lock(dir.Folder());
    EXPECT_TRUE(lock.Held());
}

// A value of the test's own under the current user's Run key (the program's is "Lumbrant").
TEST(WindowsAutostart, TheRunValueHoldsTheCommandUnquoted) {
    constexpr const char* kName = "TalvaneTeste";
    const std::vector<std::string> command = {"C:\\Program Files\\Talvane\\Talvane.exe",
                                              "/MINIMIZED"};
    ASSERT_TRUE(platform::WriteAutostartCommand(kName, command));
    EXPECT_TRUE(platform::IsAutostartRegistered(kName));
    wchar_t data[512];
    DWORD size = sizeof data;
    ASSERT_EQ(
        ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                       L"TalvaneTeste", RRF_RT_REG_SZ, nullptr, data, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(data), L"C:\\Program Files\\Talvane\\Talvane.exe /MINIMIZED");
    // Taken out: the value stays, empty, and no longer counts.
    ASSERT_TRUE(platform::WriteAutostartCommand(kName, {}));
    EXPECT_FALSE(platform::IsAutostartRegistered(kName));
    EXPECT_EQ(platform::ReadAutostartCommand(kName), std::vector<std::string>{});
    EXPECT_EQ(platform::AutostartEntryPath(kName),
              "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\TalvaneTeste");
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                         L"TalvaneTeste");
    EXPECT_FALSE(platform::ReadAutostartCommand(kName).has_value());
}

TEST(WindowsRestart, TheBatchFileHasItsFourLines) {
    EXPECT_EQ(platform::RestartScriptName(), "reset.bat");
    EXPECT_EQ(
        platform::RestartScript("Talvane.exe", "C:\\Program Files\\Talvane\\Talvane.exe", 3000),
        "@echo off\r\n"
        "taskkill /F /IM Talvane.exe\r\n"
        "timeout /T 3 /NOBREAK\r\n"
        "start \"\" \"C:\\Program Files\\Talvane\\Talvane.exe\"\r\n");
    // A delay of part of a second waits the whole second.
    EXPECT_NE(platform::RestartScript("a.exe", "C:\\a.exe", 1200).find("timeout /T 2 /NOBREAK"),
              std::string::npos);
}

// A raw job for a printer that is not installed is refused as such, with the spooler's words.
TEST(WindowsSpooler, APrinterThatIsNotInstalledIsNotFound) {
    const platform::PrinterList printers = platform::ListPrinters();
    EXPECT_EQ(platform::MatchPrinter(printers.names, "Talvane sem impressora"), "");
    try {
        platform::SubmitRawJob("Talvane sem impressora", "Cupom", "\x1B@teste\n");
        FAIL() << "a job went to a printer that is not there";
    } catch (const platform::SpoolerError& e) {
        EXPECT_EQ(e.kind(), platform::SpoolerError::Kind::NotFound) << e.what();
        EXPECT_STRNE(e.what(), "");
    }
}

TEST(WindowsTerminationSignals, CtrlCArrivesAsSigint) {
    platform::TerminationSignals signals;
    const auto event = reinterpret_cast<HANDLE>(signals.Descriptor());
    EXPECT_EQ(::WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(signals.Take(), 0);
    if (::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) == 0) {
        GTEST_SKIP() << "no console to raise Ctrl+C on (error " << ::GetLastError()
                     << "): the program runs without one here";
    }
    ASSERT_EQ(::WaitForSingleObject(event, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(signals.Take(), SIGINT);
    EXPECT_EQ(::WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(WindowsProgramTrust, WhatCannotBeAProgramIsRefused) {
    support::TempDir dir;
    EXPECT_EQ(platform::UntrustedReason(""), "nenhum programa");
    EXPECT_NE(platform::UntrustedReason(dir.File("falta.exe")).find("não encontrado"),
              std::string::npos);
    EXPECT_NE(platform::UntrustedReason(dir.Folder()).find("é uma pasta"), std::string::npos);
}

// A program that everyone may write is refused; the same file without that rule is not, or the
// system gives no owner and rules to read (then said).
TEST(WindowsProgramTrust, AProgramEveryoneMayWriteIsRefused) {
    support::TempDir dir;
    const std::string program = dir.File("gp.exe");
    support::WriteFile(program, "MZ");
    const std::string before = platform::UntrustedReason(program);
    if (before.find("permissões") != std::string::npos) {
        GTEST_SKIP() << "the file system gives no security information here: " << before;
    }
    EXPECT_EQ(before, "");
    // Everyone gets write access.
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = FILE_GENERIC_WRITE;
    access.grfAccessMode = GRANT_ACCESS;
    access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    access.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
    PACL acl = nullptr;
    ASSERT_EQ(::SetEntriesInAclW(1, &access, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    std::wstring wide = fs::path(program).wstring();
    const DWORD set = ::SetNamedSecurityInfoW(
        wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
    ::LocalFree(acl);
    ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(platform::UntrustedReason(program).find("alterado por outros"), std::string::npos);
}

}  // namespace
