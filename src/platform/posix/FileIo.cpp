/*
 * Wraps POSIX file calls with durability in mind. It covers opening with close-on-exec, fsync of
 * files and folders, exclusive flock locks, atomic replacement through a temporary file and a
 * rename, a rename that refuses to replace, status queries and folder listing. AtomicReplaceFile
 * writes, fsyncs, renames and then syncs the folder, in that order, so a crash leaves the name
 * with either the old content or the whole new one. Failures are reported as false, an empty list
 * or a default status, not as exceptions.
 */
#include "platform/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

FileDescriptor OpenFile(const std::string& path, int flags, unsigned mode) {
    // O_CLOEXEC is added to every open, so descriptors never pass into programs started later.
    return FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
}

bool FlushFile(int fd) {
    return ::fsync(fd) == 0;
}

void SyncFolder(const std::string& folder) {
    // A folder's fsync makes the entries created or renamed in it durable. An empty name means the
    // current folder, and failures are ignored.
    if (const int dir =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool LockFile(int fd) {
    // flock waits until the lock is held; a signal that interrupts the wait restarts it.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

FolderLock::FolderLock(const std::string& folder)
    : handle_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // The lock lasts until the destructor closes the descriptor. held_ is false when the folder
    // could not be opened or locked.
    held_ = handle_ >= 0 && LockFile(static_cast<int>(handle_));
}

FolderLock::~FolderLock() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

bool AtomicReplaceFile(const std::string& path, std::string_view content, mode_t mode) {
    // mkstemp replaces the six X's with a unique suffix. The temporary sits beside the target, so
    // the rename stays within one file system.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // On disk before the rename, so that after a crash the name holds the old content or the
    // whole new one.
    const bool written = WriteAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // The close result counts too, because a write error can surface only there. errno from the
    // failed step is kept across the unlink.
    if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const std::size_t slash = path.rfind('/');
    // "/var/x/a.txt" syncs "/var/x/"; a bare "a.txt" syncs ".".
    SyncFolder(slash == std::string::npos ? "." : path.substr(0, slash + 1));
    return true;
}

namespace {

EntryStatus FromStat(const struct stat& st) {
    EntryStatus status;
    status.kind = S_ISREG(st.st_mode)   ? EntryKind::File
                  : S_ISDIR(st.st_mode) ? EntryKind::Folder
                  : S_ISLNK(st.st_mode) ? EntryKind::Link
                                        : EntryKind::Other;
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.ownedByThisUser = st.st_uid == ::geteuid();
    // Owned by the system means owned by uid 0 (root).
    status.ownedBySystem = st.st_uid == 0;
    return status;
}

}  // namespace

EntryStatus StatusOf(const std::string& path, bool followLinks) {
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        // A path that cannot be examined yields a default EntryStatus.
        return {};
    }
    return FromStat(st);
}

EntryStatus StatusOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return {};
    }
    return FromStat(st);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

// The durable flag is ignored here: no fsync is done.
bool RenameFile(const std::string& from, const std::string& to, bool /*durable*/) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    // With RENAME_NOREPLACE, renameat2 fails where the target exists. EINVAL or ENOSYS mean the
    // kernel or the file system lacks the flag, and the fallback below is tried.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system that cannot refuse to replace in a rename: a second name, which fails where
    // one exists, then the first name goes; without hard links, a rename where nothing is seen.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // The link failed for another reason. An existing target is reported as EEXIST; otherwise a
    // plain rename is done.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool TruncateFile(int fd, std::uint64_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool RestrictToOwner(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    // Only the permission bits are compared, so a file already at 0600 needs no fchmod.
    return (st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0;
}

}  // namespace platform
