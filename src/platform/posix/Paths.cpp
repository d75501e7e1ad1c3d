/*
 * Provides POSIX lookups of the environment and of locations: reading and setting variables, the
 * running executable's path from /proc/self/exe, and the temporary folder.
 */
#include "platform/Paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace platform {

std::string EnvironmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

void PutEnvironmentVariable(const char* name, const char* value) {
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

std::string ExecutablePath() {
    std::string buffer(256, '\0');
    for (;;) {
        // readlink adds no NUL and silently truncates, so a result that fills the buffer may be
        // cut. The buffer doubles (256, 512, ...) until the link fits with room to spare.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            throw std::system_error(errno, std::generic_category(), "readlink /proc/self/exe");
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            // An executable replaced on disk while it runs (an update) is shown with this mark;
            // its path is still where the program lives.
            constexpr std::string_view kReplaced = " (deleted)";
            // The mark is stripped only when no file of the marked name exists, so a path that
            // really ends in " (deleted)" is kept.
            if (buffer.ends_with(kReplaced) && ::access(buffer.c_str(), F_OK) != 0) {
                buffer.resize(buffer.size() - kReplaced.size());
            }
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string TempFolder() {
    const std::string tmpdir = EnvironmentVariable("TMPDIR");
    // Uses TMPDIR as given when it is set, otherwise /tmp, and always adds a trailing separator.
    return IncludeTrailingSeparator(tmpdir.empty() ? std::string("/tmp") : tmpdir);
}

}  // namespace platform
