#include "platform/Restart.h"

#include "platform/windows/Wide.h"
// After windows.h, which these need first.
#include <shellapi.h>

namespace platform {

std::string RestartScriptName() {
    return "reset.bat";
}

std::string RestartScript(const std::string& processName, const std::string& executable,
                          long delayMs) {
    const long seconds = (delayMs + 999) / 1000;
    const std::wstring text = windows::Wide("@echo off\r\ntaskkill /F /IM " + processName +
                                            "\r\ntimeout /T " + std::to_string(seconds) +
                                            " /NOBREAK\r\nstart \"\" \"" + executable + "\"\r\n");
    // In the ANSI code page, as cmd.exe reads a batch file.
    return windows::ToCodePage(text, CP_ACP);
}

void StartRestartScript(const std::string& path) {
    ::ShellExecuteW(nullptr, L"open", windows::Wide(path).c_str(), nullptr, nullptr, SW_HIDE);
}

}  // namespace platform
