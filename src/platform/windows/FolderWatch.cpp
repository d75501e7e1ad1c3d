#include "platform/FolderWatch.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/windows/Wide.h"

namespace platform {

namespace {

std::atomic<bool> gEnabled{true};

DWORD Milliseconds(std::chrono::milliseconds timeout) {
    return static_cast<DWORD>(std::clamp<std::int64_t>(timeout.count(), 0, INFINITE - 1));
}

HANDLE AsHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

// A manual-reset event: once set it stays set, so every wait on it ends.
Waker::Waker() {
    if (HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); event != nullptr) {
        handle_ = reinterpret_cast<std::intptr_t>(event);
    }
}

Waker::~Waker() {
    if (handle_ != -1) {
        ::CloseHandle(AsHandle(handle_));
    }
}

void Waker::Wake() {
    if (handle_ != -1) {
        ::SetEvent(AsHandle(handle_));
    }
}

bool Waker::Awake() const {
    return handle_ != -1 && ::WaitForSingleObject(AsHandle(handle_), 0) == WAIT_OBJECT_0;
}

// The folder opened for overlapped reads of its changes, one read always outstanding: the system
// keeps the changes that come between two reads, so none is lost between waits.
struct FolderWatch::Native {
    windows::Handle folder;
    windows::Handle event;
    OVERLAPPED overlapped{};
    alignas(DWORD) char buffer[16384];
    bool pending = false;

    ~Native() {
        if (pending) {
            DWORD n = 0;
            ::CancelIoEx(folder.get(), &overlapped);
            ::GetOverlappedResult(folder.get(), &overlapped, &n, TRUE);
        }
    }

    bool Read() {
        ::ResetEvent(event.get());
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event.get();
        constexpr DWORD kWhat = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
        pending = ::ReadDirectoryChangesW(folder.get(), buffer, sizeof buffer, FALSE, kWhat,
                                          nullptr, &overlapped, nullptr) != 0;
        return pending;
    }
};

FolderWatch::FolderWatch(const std::string& folder) : folder_(folder) {
    if (!gEnabled) {
        return;
    }
    auto native = std::make_unique<Native>();
    native->folder.reset(::CreateFileW(windows::Wide(folder).c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    native->event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (native->folder.valid() && native->event.valid() && native->Read()) {
        native_ = std::move(native);
    }
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::WaitForChange(std::chrono::milliseconds timeout, const Waker* waker) {
    HANDLE handles[2];
    DWORD count = 0;
    if (native_) {
        handles[count++] = native_->event.get();
    }
    if (waker != nullptr && waker->Handle() != -1) {
        handles[count++] = AsHandle(waker->Handle());
    }
    if (count == 0) {
        std::this_thread::sleep_for(timeout);
        return false;
    }
    const DWORD r = ::WaitForMultipleObjects(count, handles, FALSE, Milliseconds(timeout));
    if (r == WAIT_TIMEOUT || r == WAIT_FAILED) {
        return false;
    }
    // What changed does not matter, only that something did (a change list too long for the
    // buffer, which comes back empty, included). Every change the system kept meanwhile is taken
    // too, so that one write (its creation, its data, its size) ends one wait, not several.
    while (native_ && ::WaitForSingleObject(native_->event.get(), 0) == WAIT_OBJECT_0) {
        DWORD n = 0;
        const bool read =
            ::GetOverlappedResult(native_->folder.get(), &native_->overlapped, &n, FALSE) != 0;
        native_->pending = false;
        if (!read || !native_->Read()) {
            native_.reset();  // the folder is gone: from now on its timeout bounds every wait
        }
    }
    return true;
}

void FolderWatch::SetEnabled(bool enabled) {
    gEnabled = enabled;
}

bool WaitUnlessWoken(std::chrono::milliseconds timeout, const Waker* waker) {
    if (waker == nullptr || waker->Handle() == -1) {
        std::this_thread::sleep_for(timeout);
        return false;
    }
    return ::WaitForSingleObject(AsHandle(waker->Handle()), Milliseconds(timeout)) == WAIT_OBJECT_0;
}

}  // namespace platform
