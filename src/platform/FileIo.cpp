/*
 * Implements the descriptor owner and the write loop: a FileDescriptor hands its descriptor on
 * through release(), so moving and Close() leave the source holding -1, and WriteAll() loops until
 * every byte is written.
 */
#include "platform/FileIo.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform {

FileDescriptor::~FileDescriptor() {
    Close();
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() {
    return std::exchange(fd_, -1);
}

bool FileDescriptor::Close() {
    // Released before closing, so the object is empty even when close() fails; an empty one
    // reports success.
    const int fd = release();
    return fd < 0 || ::close(fd) == 0;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // At most 1 GiB per call: Windows takes an unsigned int.
        const auto n = ::write(
            fd, data.data(), static_cast<unsigned>(std::min<size_t>(data.size(), size_t{1} << 30)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace platform
