#include "platform/FileIo.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cwctype>
#include <string>

#include "platform/Paths.h"
#include "platform/windows/Wide.h"
// After windows.h, which it needs first.
#include <aclapi.h>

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
    DWORD attributes = (mode & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    if ((flags & kOpenNoFollow) != 0) {
        attributes |= FILE_FLAG_OPEN_REPARSE_POINT;  // the link itself, refused below
    }
    HANDLE file = ::CreateFileW(windows::Wide(path).c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                disposition, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        windows::SetErrnoFromLastError();
        return FileDescriptor();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if ((flags & kOpenNoFollow) != 0 &&
        (::GetFileInformationByHandle(file, &info) == 0 ||
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
        ::CloseHandle(file);
        errno = ELOOP;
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

namespace {

// Whether the entry's owner is this process's user or the administrators, and whether it is the
// system.
void FindOwner(HANDLE entry, EntryStatus& status) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return;
    }
    status.ownedBySystem = ::IsWellKnownSid(owner, WinLocalSystemSid) != 0;
    bool ours = ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) != 0;
    HANDLE token = nullptr;
    if (!ours && ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) != 0) {
        alignas(TOKEN_USER) char buffer[256];
        DWORD n = 0;
        ours = ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &n) != 0 &&
               ::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, owner) != 0;
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    status.ownedByThisUser = ours;
}

EntryStatus StatusOfHandle(HANDLE entry) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(entry, &info) == 0) {
        windows::SetErrnoFromLastError();
        return {};
    }
    EntryStatus status;
    status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::Link
                  : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryKind::Folder
                  : ::GetFileType(entry) == FILE_TYPE_DISK                    ? EntryKind::File
                                                                              : EntryKind::Other;
    status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    FindOwner(entry, status);
    return status;
}

}  // namespace

EntryStatus StatusOf(const std::string& path, bool followLinks) {
    // Opened for its attributes alone, which any sharing allows; a folder needs backup semantics.
    windows::Handle entry(::CreateFileW(
        windows::Wide(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
    if (!entry.valid()) {
        windows::SetErrnoFromLastError();
        return {};
    }
    return StatusOfHandle(entry.get());
}

EntryStatus StatusOf(int fd) {
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return {};
    }
    return StatusOfHandle(file);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(
        windows::Wide(IncludeTrailingSeparator(folder.empty() ? "." : folder) + "*").c_str(),
        &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(windows::Narrow(name));
        }
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    return names;
}

bool RenameFile(const std::string& from, const std::string& to, bool durable) {
    if (::MoveFileExW(windows::Wide(from).c_str(), windows::Wide(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0)) == 0) {
        windows::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::MoveFileExW(windows::Wide(from).c_str(), windows::Wide(to).c_str(),
                      MOVEFILE_WRITE_THROUGH) == 0) {
        windows::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path) {
    // A file another process has open (sharing deletion) is only marked for deletion, and its
    // name stays taken until that process closes it: renamed out of the way first, the name is
    // free at once, as on Linux. The hidden name is that of our temporary files (name, process
    // id, number), which a later start removes should the deletion never complete.
    static std::atomic<unsigned> counter{0};
    const std::wstring wide = windows::Wide(path);
    const std::size_t slash = LastSeparator(path);
    const std::string aside = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + "." +
                              std::to_string(::GetCurrentProcessId()) + "." +
                              std::to_string(counter++) + ".0";
    const std::wstring wideAside = windows::Wide(aside);
    const DWORD kind = ::GetFileAttributesW(wide.c_str());
    if (kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;  // a folder is no file: left where it is
        return false;
    }
    if (::MoveFileExW(wide.c_str(), wideAside.c_str(), 0) != 0) {
        if (::DeleteFileW(wideAside.c_str()) == 0) {
            ::SetFileAttributesW(wideAside.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(wideAside.c_str());
        }
        return true;
    }
    if (::DeleteFileW(wide.c_str()) != 0) {
        return true;
    }
    const DWORD error = ::GetLastError();
    // A read-only file is deleted as Linux deletes one, by the folder's rules.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        ::SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0 &&
        ::DeleteFileW(wide.c_str()) != 0) {
        return true;
    }
    ::SetLastError(error);
    windows::SetErrnoFromLastError();
    return false;
}

bool TruncateFile(int fd, std::uint64_t size) {
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    // Through a second handle with the right to write anywhere: one opened to append has none.
    windows::Handle writer(::ReOpenFile(file, GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!writer.valid() ||
        ::SetFileInformationByHandle(writer.get(), FileEndOfFileInfo, &end, sizeof end) == 0) {
        windows::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool RestrictToOwner(int /*fd*/) {
    return true;
}

}  // namespace platform
