#include "platform/FileIo.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cwctype>
#include <string>

#include "platform/windows/Wide.h"

namespace platform {

FileDescriptor OpenFile(const std::string& path, int flags, unsigned mode) {
    // Opened through CreateFileW with every kind of sharing, as files are on Linux: others may
    // read, write, and rename or delete the file (replace it whole) while it is open here. Then
    // handed to the C runtime as a binary descriptor, never inherited.
    DWORD access = 0;
    switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
        case O_WRONLY:
            access = GENERIC_WRITE;
            break;
        case O_RDWR:
            access = GENERIC_READ | GENERIC_WRITE;
            break;
        default:
            access = GENERIC_READ;
    }
    if ((flags & O_APPEND) != 0) {
        access = (access & ~GENERIC_WRITE) | FILE_APPEND_DATA | SYNCHRONIZE;
    }
    DWORD disposition = OPEN_EXISTING;
    if ((flags & O_CREAT) != 0) {
        disposition = (flags & O_EXCL) != 0    ? CREATE_NEW
                      : (flags & O_TRUNC) != 0 ? CREATE_ALWAYS
                                               : OPEN_ALWAYS;
    } else if ((flags & O_TRUNC) != 0) {
        disposition = TRUNCATE_EXISTING;
    }
    const DWORD attributes = (mode & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    HANDLE file = ::CreateFileW(windows::Wide(path).c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                disposition, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        windows::SetErrnoFromLastError();
        return FileDescriptor();
    }
    const int crtFlags = _O_BINARY | (flags & (O_RDONLY | O_WRONLY | O_RDWR | O_APPEND));
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), crtFlags);
    if (fd < 0) {
        ::CloseHandle(file);
        errno = EMFILE;
    }
    return FileDescriptor(fd);
}

bool FlushFile(int fd) {
    return ::_commit(fd) == 0;
}

void SyncFolder(const std::string& /*folder*/) {
    // NTFS journals its folder entries; renames that must last are made write-through.
}

bool LockFile(int fd) {
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    OVERLAPPED whole{};
    if (file == INVALID_HANDLE_VALUE ||
        ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
        windows::SetErrnoFromLastError();
        return false;
    }
    return true;
}

// A mutex of this session named after the folder's full path, in upper case (paths are
// case-insensitive); a backslash may not stand in the name.
FolderLock::FolderLock(const std::string& folder) {
    wchar_t full[MAX_PATH * 4];
    const DWORD n = ::GetFullPathNameW(windows::Wide(folder.empty() ? "." : folder).c_str(),
                                       MAX_PATH * 4, full, nullptr);
    if (n == 0 || n >= MAX_PATH * 4) {
        errno = ENOENT;
        return;
    }
    std::wstring name = L"Local\\Talvane.FolderLock.";
    for (DWORD i = 0; i < n; ++i) {
        name.push_back(full[i] == L'\\' ? L'/' : static_cast<wchar_t>(::towupper(full[i])));
    }
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) {
        windows::SetErrnoFromLastError();
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
    const DWORD r = ::WaitForSingleObject(mutex, INFINITE);
    held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;  // abandoned: its holder died, it is ours
}

FolderLock::~FolderLock() {
    if (handle_ != -1) {
        if (held_) {
            ::ReleaseMutex(reinterpret_cast<HANDLE>(handle_));
        }
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

bool AtomicReplaceFile(const std::string& path, std::string_view content, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    const std::string temporary = path + "." + std::to_string(::GetCurrentProcessId()) + "." +
                                  std::to_string(counter++) + ".tmp";
    const std::wstring wideTemporary = windows::Wide(temporary);
    windows::Handle file(::CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        windows::SetErrnoFromLastError();
        return false;
    }
    bool written = true;
    while (written && !content.empty()) {
        DWORD n = 0;
        const auto chunk = static_cast<DWORD>(std::min<size_t>(content.size(), 1U << 30));
        written = ::WriteFile(file.get(), content.data(), chunk, &n, nullptr) != 0 && n > 0;
        content.remove_prefix(n);
    }
    // On disk before the rename, so that after a crash the name holds the old content or the
    // whole new one.
    written = written && ::FlushFileBuffers(file.get()) != 0;
    file.reset();
    if (written && (mode & 0200) == 0) {
        written = ::SetFileAttributesW(wideTemporary.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
    }
    // A link planted at `path` is replaced by the rename itself, never followed; the rename
    // returns only once it is on disk.
    if (!written || ::MoveFileExW(wideTemporary.c_str(), windows::Wide(path).c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        windows::SetErrnoFromLastError();
        const int error = errno;
        ::SetFileAttributesW(wideTemporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(wideTemporary.c_str());
        errno = error;
        return false;
    }
    return true;
}

}  // namespace platform
