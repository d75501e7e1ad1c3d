#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Helpers of the Windows implementation: the program's UTF-8 text as the UTF-16 of the Windows
// API and back, and the errno a Windows error comes closest to.
namespace platform::windows {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// Text in the 8-bit (or UTF-8) code page `page` as UTF-16, and back; `missing` stands for a
// character the page lacks (null: the page's own default), `flags` are WideCharToMultiByte's.
std::wstring FromCodePage(std::string_view bytes, UINT page);
std::string ToCodePage(std::wstring_view text, UINT page, DWORD flags = 0,
                       const char* missing = nullptr);

// Sets errno from GetLastError() (EACCES, ENOENT, EEXIST, ENOSPC, otherwise EIO).
void SetErrnoFromLastError();

// Owns a HANDLE (either invalid value means none) and closes it.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE h = nullptr) {
        if (valid()) {
            ::CloseHandle(h_);
        }
        h_ = h;
    }

  private:
    HANDLE h_ = nullptr;
};

}  // namespace platform::windows
