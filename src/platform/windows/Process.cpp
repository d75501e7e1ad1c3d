#include "platform/Process.h"

#include "platform/windows/Wide.h"

namespace platform {

namespace {

// One argument as the C runtime's parser of the command line reads it back (CommandLineToArgvW):
// quoted when empty or when it holds a blank or a quote; a quote escaped with a backslash, and
// the backslashes before a quote, or before the closing one, doubled.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line.push_back(L'"');
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line.push_back(c);
    }
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

}  // namespace

std::wstring CommandLine(const std::string& file, const std::vector<std::string>& args) {
    std::wstring line;
    AppendArgument(line, windows::Wide(file));
    for (const std::string& arg : args) {
        line.push_back(L' ');
        AppendArgument(line, windows::Wide(arg));
    }
    return line;
}

bool ShellOpen(const std::string& file, const std::vector<std::string>& args) {
    if (file.empty()) {
        return false;
    }
    // No shell: the program (searched on PATH when the name has no folder) gets exactly these
    // arguments. Detached from our console and in a process group of its own, so our console's
    // control events do not reach it; no handle of ours is inherited.
    std::wstring line = CommandLine(file, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                         DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                         nullptr, nullptr, &startup, &process) == 0) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

bool BlockInput(bool block) {
    return ::BlockInput(block ? TRUE : FALSE) != 0;
}

int CurrentProcessId() {
    return static_cast<int>(::GetCurrentProcessId());
}

bool ProcessRunning(int pid) {
    if (pid <= 0) {
        return false;
    }
    windows::Handle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                          static_cast<DWORD>(pid)));
    if (!process.valid()) {
        // No such process; any other refusal (access) means one runs.
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    }
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace platform
