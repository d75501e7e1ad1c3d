#include "platform/ProgramTrust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

bool OwnedByUs(const struct stat& st) {
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// One entry of a path, as lstat sees it (a link is judged by its owner alone: its own mode means
// nothing, and where it leads is judged on its own).
std::string CheckEntry(const std::string& entry, bool last) {
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) {
        return entry + ": " + std::strerror(errno);
    }
    if (!OwnedByUs(st)) {
        return entry + " pertence a outro usuário (uid " + std::to_string(st.st_uid) + ")";
    }
    if (S_ISLNK(st.st_mode)) {
        return {};
    }
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (othersWrite && !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0 && !last)) {
        return entry + " pode ser alterado por outros usuários";
    }
    return {};
}

// Every entry of the absolute `path`, from the root folder down to the last one.
std::string CheckChain(const std::string& path) {
    if (std::string reason = CheckEntry("/", false); !reason.empty()) {
        return reason;
    }
    size_t start = 1;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        if (slash > start) {
            const bool last = path.find_first_not_of('/', slash) == std::string::npos;
            if (std::string reason = CheckEntry(path.substr(0, slash), last); !reason.empty()) {
                return reason;
            }
        }
        start = slash + 1;
    }
    return {};
}

}  // namespace

std::string UntrustedReason(const std::string& path) {
    if (path.empty()) {
        return "nenhum programa";
    }
    std::string absolute = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) {
            return path + ": " + std::strerror(errno);
        }
        absolute = std::string(cwd) + "/" + path;
    }
    // The path as written (its links owned by us) and the file it leads to.
    if (std::string reason = CheckChain(absolute); !reason.empty()) {
        return reason;
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(absolute.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        return path + ": " + std::strerror(errno);
    }
    if (real.get() != absolute) {
        if (std::string reason = CheckChain(real.get()); !reason.empty()) {
            return reason;
        }
    }
    return {};
}

}  // namespace platform
