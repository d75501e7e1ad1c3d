#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "NativeFileIo.h"  // from the folder of this system's implementation

namespace platform {

// Owns an open file descriptor (on Windows one of the C runtime's) and closes it on every way out.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release();
    // Closes it now; false (errno set) when closing reported an error (a write that did not
    // reach the file). Closed or not, the object holds nothing afterwards.
    bool Close();

  private:
    int fd_ = -1;
};

// Opens `path` (UTF-8) with the portable flags of open(2) (O_RDONLY, O_WRONLY, O_RDWR, O_CREAT,
// O_EXCL, O_APPEND, O_TRUNC), kOpenNoFollow (a link at `path` is refused, ELOOP) and
// kOpenNonBlocking (a FIFO does not stall the opening; Windows has none), and `mode` for a file
// it creates (less the process's umask on Linux): never inherited by programs this one starts,
// binary on Windows (no line-end translation). Invalid (errno set) on failure.
FileDescriptor OpenFile(const std::string& path, int flags, unsigned mode = 0600);

// Flushes what was written to `fd` to the disk (fsync; FlushFileBuffers on Windows).
bool FlushFile(int fd);

// Makes the entries of `folder` durable (a rename into it; Linux fsyncs the folder, Windows
// journals them, where a rename is made write-through instead).
void SyncFolder(const std::string& folder);

// Takes an exclusive lock on the whole open file for this descriptor, waiting for other
// processes' locks (flock; LockFileEx on Windows); released when the file is closed.
bool LockFile(int fd);

// Makes the writers of one folder's files, across processes, take turns while it lives (a lock on
// the folder: flock on Linux, a named mutex on Windows), for files that are replaced whole, where
// a lock on the file itself would not hold.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Whether the lock is held (false, errno set, when it could not be taken).
    bool Held() const { return held_; }

  private:
    std::intptr_t handle_ = -1;
    bool held_ = false;
};

// Writes all of `data` to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view data);

// Replaces `path` with a file holding `content`: written to a fresh file in the
// same folder, flushed to disk and renamed over the old one, so readers (and a
// restart after a crash) see the old or the new file, never half of one, and a
// symbolic link planted at `path` is replaced, never followed. `mode` is the new file's
// permission bits (on Windows only the owner's write bit counts: without it the file is read-only).
// On Windows the rename is MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH.
// Returns false (errno set, `path` left as it was) on any failure.
bool AtomicReplaceFile(const std::string& path, std::string_view content, mode_t mode);

// What stands at a path, or behind a descriptor.
enum class EntryKind { Missing, File, Folder, Link, Other };
struct EntryStatus {
    EntryKind kind = EntryKind::Missing;
    std::uint64_t size = 0;
    // The entry belongs to the user this process runs as (Windows: or to the administrators,
    // who own what an elevated program of this user makes).
    bool ownedByThisUser = false;
    // The entry belongs to the system (root; Windows: the local system account).
    bool ownedBySystem = false;
};
// The entry at `path`: links followed, or with `followLinks` false the link itself (a symbolic
// link, or on Windows any reparse point, is then EntryKind::Link). Missing when there is nothing
// (or it cannot be seen).
EntryStatus StatusOf(const std::string& path, bool followLinks = true);
// The file open as `fd` (Missing, errno set, when it cannot be asked).
EntryStatus StatusOf(int fd);

// The names in `folder`, without "." and ".."; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// Renames `from` to `to`, replacing a file there (rename(2); MoveFileExW with
// MOVEFILE_REPLACE_EXISTING on Windows, write-through when `durable`). False, errno set, on
// failure.
bool RenameFile(const std::string& from, const std::string& to, bool durable = false);
// Renames `from` to `to` only where nothing is named `to`: false with errno EEXIST when something
// is (renameat2 with RENAME_NOREPLACE, a hard link where the file system cannot refuse to
// replace; MoveFileExW without replacing, write-through, on Windows).
bool RenameNoReplace(const std::string& from, const std::string& to);
// Deletes the file `path` (a read-only one too on Windows), its name free at once: on Windows,
// where a file another program has open only goes when that program closes it, it is first
// renamed to "." + its name + ".<process id>.<n>.0" beside itself. False, errno set, on failure.
bool RemoveFile(const std::string& path);

// Cuts the file open as `fd` to `size` bytes.
bool TruncateFile(int fd, std::uint64_t size);
// Makes the file open as `fd` readable and writable by its owner alone (mode 0600; Windows:
// nothing to do, the file keeps the access rules of its folder, which the program's own are).
bool RestrictToOwner(int fd);

}  // namespace platform
