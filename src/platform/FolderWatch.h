#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Ends waits from another thread: once Wake() was called, every wait given this waker returns at
// once, now and later (it stays awake). Meant for a program that is ending.
class Waker {
  public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    // Safe from any thread and from several at once.
    void Wake();
    bool Awake() const;
    // What a wait watches (Linux: an eventfd that becomes readable once awake; Windows: a
    // manual-reset event that is signalled); -1 when none could be made, and the waits then only
    // see Awake() when their time is up.
    std::intptr_t Handle() const { return handle_; }

  private:
    std::intptr_t handle_ = -1;
};

// Notification of changes in one folder (an entry created, written, closed, renamed in or out,
// deleted), so that a wait for a file wakes when the folder changes instead of on the next look.
// Through inotify on Linux, ReadDirectoryChangesW on Windows. A folder where notifications do not
// arrive (a network share, a file system without them, a full notification queue) still works: the
// wait then lasts its whole timeout, which callers keep as short as their polling interval, and a
// full queue counts as a change. Changes are remembered between waits: one that came before a wait
// ends it at once.
class FolderWatch {
  public:
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Whether notifications are coming (false: every wait lasts its timeout).
    bool Active() const { return native_ != nullptr; }
    const std::string& Folder() const { return folder_; }

    // Waits until the folder changed since the last wait, `waker` is awake, or `timeout` passed;
    // true when it ended early. Never busy: the thread sleeps in the kernel meanwhile.
    bool WaitForChange(std::chrono::milliseconds timeout, const Waker* waker = nullptr);

    // Turns notifications off for watches made from now on in this process (tests of the
    // polling that remains), and on again.
    static void SetEnabled(bool enabled);

  private:
    struct Native;  // what the system's notification needs; none when inactive
    std::string folder_;
    std::unique_ptr<Native> native_;
};

// A wait of `timeout` that `waker` ends at once (when given and awake); true when it did.
bool WaitUnlessWoken(std::chrono::milliseconds timeout, const Waker* waker);

}  // namespace platform
