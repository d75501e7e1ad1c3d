/*
 * Builds paths from the executable's location, the environment and the native separator;
 * ExecutableFolder() and ExecutableName() split ExecutablePath() at its last native separator.
 */
#include "platform/Paths.h"

#include <string_view>

namespace platform {

std::size_t LastSeparator(std::string_view path) {
    return path.find_last_of(kPathSeparator == '/' ? "/" : "/\\");
}

std::string ExecutableFolder() {
    if (const std::string folder = EnvironmentVariable("TALVANE_FOLDER"); !folder.empty()) {
        return IncludeTrailingSeparator(folder);
    }
    const std::string path = ExecutablePath();
    // With no separator, rfind gives npos and npos + 1 wraps to 0, so the folder is empty and
    // ExecutableName() returns the whole path.
    return path.substr(0, path.rfind(kPathSeparator) + 1);
}

std::string ExecutableName() {
    const std::string path = ExecutablePath();
    return path.substr(path.rfind(kPathSeparator) + 1);
}

std::string ConfigIniPath() {
    const std::string temp = EnvironmentVariable("TEMP");
    return IncludeTrailingSeparator(temp.empty() ? ExecutableFolder() : temp) + "CONFIG.ini";
}

std::string IncludeTrailingSeparator(std::string path) {
    if (path.empty()) {
        return path;
    }
    // Collapses a run of trailing separators to one, but a lone separator stays: "/a//" becomes
    // "/a/".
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
        // The first non-empty part is taken as it stands, so a leading separator or drive
        // survives.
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
