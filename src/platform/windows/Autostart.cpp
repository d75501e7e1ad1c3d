/*
 * Keeps a program's start-at-logon command as a string value under the current user's Run key.
 * Reading asks the registry for the value's size, then fetches it and splits it on spaces; writing
 * joins the parts with single spaces. An argument containing a space therefore does not survive a
 * round trip: "C:\My App\a.exe" is read back as "C:\My" and "App\a.exe". Registry failures on
 * write are reported as EACCES in errno.
 */
#include "platform/Autostart.h"

#include <cerrno>

#include "platform/windows/Wide.h"

namespace platform {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

std::string AutostartFolder() {
    return "HKEY_CURRENT_USER\\" + windows::Narrow(kRunKey) + "\\";
}

std::string AutostartEntryPath(std::string_view name) {
    return AutostartFolder() + std::string(name);
}

std::optional<std::vector<std::string>> ReadAutostartCommand(std::string_view name) {
    const std::wstring valueName = windows::Wide(name);
    DWORD size = 0;
    // Without a buffer this call only reports the value's size in bytes; RRF_NOEXPAND keeps %VAR%
    // references unexpanded.
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, valueName.c_str(),
                       RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr,
                       &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // One spare character for a terminator. If the value grew between the two calls, the second
    // call fails and nullopt is returned.
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, valueName.c_str(),
                       RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, data.data(),
                       &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    data.resize(wcsnlen(data.c_str(), data.size()));
    const std::string text = windows::Narrow(data);
    std::vector<std::string> command;
    // Runs of spaces yield no empty parts: "a  b" gives {"a", "b"}.
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            command.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return command;
}

bool WriteAutostartCommand(std::string_view name, const std::vector<std::string>& command) {
    std::string text;
    for (const std::string& part : command) {
        text += (text.empty() ? "" : " ") + part;
    }
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        errno = EACCES;
        return false;
    }
    const std::wstring data = windows::Wide(text);
    // The size counts the terminating null character.
    const LSTATUS status = ::RegSetValueExW(
        key, windows::Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        errno = EACCES;
        return false;
    }
    return true;
}

bool IsAutostartRegistered(std::string_view name) {
    const auto command = ReadAutostartCommand(name);
    // A value that exists but holds only spaces counts as not registered.
    return command.has_value() && !command->empty();
}

}  // namespace platform
