#include "platform/Paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace platform {

namespace {

std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string ExecutablePath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            throw std::system_error(errno, std::generic_category(), "readlink /proc/self/exe");
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            // An executable replaced on disk while it runs (an update) is shown with this mark;
            // its path is still where the program lives.
            constexpr std::string_view kReplaced = " (deleted)";
            if (buffer.ends_with(kReplaced) && ::access(buffer.c_str(), F_OK) != 0) {
                buffer.resize(buffer.size() - kReplaced.size());
            }
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableFolder() {
    if (const std::string folder = EnvOrEmpty("TALVANE_FOLDER"); !folder.empty()) {
        return IncludeTrailingSeparator(folder);
    }
    const std::string path = ExecutablePath();
    return path.substr(0, path.rfind(kPathSeparator) + 1);
}

std::string ExecutableName() {
    const std::string path = ExecutablePath();
    return path.substr(path.rfind(kPathSeparator) + 1);
}

std::string TempFolder() {
    const std::string tmpdir = EnvOrEmpty("TMPDIR");
    return IncludeTrailingSeparator(tmpdir.empty() ? std::string("/tmp") : tmpdir);
}

std::string ConfigIniPath() {
    const std::string temp = EnvOrEmpty("TEMP");
    return IncludeTrailingSeparator(temp.empty() ? ExecutableFolder() : temp) + "CONFIG.ini";
}

std::string IncludeTrailingSeparator(std::string path) {
    if (path.empty()) {
        return path;
    }
    while (path.size() > 1 && path.back() == kPathSeparator &&
           path[path.size() - 2] == kPathSeparator) {
        path.pop_back();
    }
    if (path.back() != kPathSeparator) {
        path.push_back(kPathSeparator);
    }
    return path;
}

std::string JoinPath(const std::vector<std::string_view>& parts) {
    std::string result;
    for (std::string_view part : parts) {
        if (part.empty()) {
            continue;
        }
        if (result.empty()) {
            result.assign(part);
            continue;
        }
        while (!result.empty() && result.back() == kPathSeparator) {
            result.pop_back();
        }
        while (!part.empty() && part.front() == kPathSeparator) {
            part.remove_prefix(1);
        }
        result.push_back(kPathSeparator);
        result.append(part);
    }
    return result;
}

}  // namespace platform
