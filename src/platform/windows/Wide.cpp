/*
 * Converts text between 8-bit code pages (UTF-8 among them) and UTF-16, and maps Windows errors to
 * errno. Both converters call the API twice: first with no buffer to get the length, then to fill
 * a string of exactly that length.
 */
#include "platform/windows/Wide.h"

#include <cerrno>

namespace platform::windows {

std::wstring FromCodePage(std::string_view bytes, UINT page) {
    // Empty input returns early, because the API treats a zero length as an error.
    if (bytes.empty()) {
        return {};
    }
    // If the bytes cannot be converted the call returns 0, and the result stays empty.
    const int n =
        ::MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string ToCodePage(std::wstring_view text, UINT page, DWORD flags, const char* missing) {
    if (text.empty()) {
        return {};
    }
    // A zero result from the sizing call also leaves the output empty.
    const int n = ::WideCharToMultiByte(page, flags, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, missing, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(page, flags, text.data(), static_cast<int>(text.size()), out.data(), n,
                          missing, nullptr);
    return out;
}

std::wstring Wide(std::string_view utf8) {
    return FromCodePage(utf8, CP_UTF8);
}

std::string Narrow(std::wstring_view utf16) {
    return ToCodePage(utf16, CP_UTF8);
}

// Sharing and lock violations count as EACCES, and any code not listed becomes EIO.
void SetErrnoFromLastError() {
    switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            errno = EACCES;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        default:
            errno = EIO;
    }
}

}  // namespace platform::windows
