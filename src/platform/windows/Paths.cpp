/*
 * Reads and sets environment variables and finds the executable's path and a temporary folder
 * through the wide Windows API, converting names and values between the program's UTF-8 and UTF-16
 * on the way in and out.
 */
#include "platform/Paths.h"

#include <string>
#include <system_error>

#include "platform/windows/Wide.h"

namespace platform {

std::string EnvironmentVariable(const char* name) {
    const std::wstring wideName = windows::Wide(name);
    // With no buffer the call returns the size needed, counting the terminating null; 0 means the
    // variable is absent or the call failed, and both give an empty result.
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // On success the second call returns the length without the null, so "ab" gives size 3 and n
    // 2. If the value grew between the two calls, n is not below size and the value is dropped as
    // empty.
    value.resize(n < size ? n : 0);
    return windows::Narrow(value);
}

void PutEnvironmentVariable(const char* name, const char* value) {
    // Through the C runtime, which passes it on to the process's environment block: both
    // getenv and GetEnvironmentVariableW see it. An empty value removes the variable there.
    const std::wstring wideValue = value != nullptr ? windows::Wide(value) : std::wstring();
    ::_wputenv_s(windows::Wide(name).c_str(), wideValue.c_str());
}

std::string ExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    // GetModuleFileNameW fills the whole buffer when the path is cut short, so only n below the
    // size proves the path is complete; otherwise the buffer doubles (260, 520, 1040…) and the
    // call repeats.
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                    "GetModuleFileNameW");
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            return windows::Narrow(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string TempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    // A result above MAX_PATH is the size the path would need, not a copied path, so it is treated
    // like a failure and the executable's folder is used instead.
    if (n == 0 || n > MAX_PATH) {
        return IncludeTrailingSeparator(ExecutableFolder());
    }
    return IncludeTrailingSeparator(windows::Narrow(std::wstring_view(buffer, n)));
}

}  // namespace platform
