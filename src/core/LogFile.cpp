#include "core/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/FileIo.h"

namespace core {

namespace {

std::string Failure(const char* what, const std::string& path, int error) {
    return std::string("Não foi possível ") + what + " " + path + ": " + std::strerror(error);
}

bool Lock(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

void Rotate(const std::string& path, std::size_t incoming, const LogFileRules& rules) {
    struct stat st {};
    if (rules.files > 1 && ::stat(path.c_str(), &st) == 0 && st.st_size > 0 &&
        static_cast<std::size_t>(st.st_size) + incoming > rules.maxSize) {
        ::unlink(OlderLogFile(path, rules.files - 1).c_str());
        for (int n = rules.files - 2; n >= 1; --n) {
            ::rename(OlderLogFile(path, n).c_str(), OlderLogFile(path, n + 1).c_str());
        }
        ::rename(path.c_str(), OlderLogFile(path, 1).c_str());
    }
}

}  // namespace

std::string OlderLogFile(const std::string& path, int n) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    if (!hasExtension) {
        return path + "." + std::to_string(n);
    }
    return path.substr(0, dot) + "." + std::to_string(n) + path.substr(dot);
}

std::string AppendLogLine(const std::string& path, std::string_view line,
                          const LogFileRules& rules) {
    // Also keeps two lines from rotating the files twice.
    static std::mutex mutex;
    const std::lock_guard<std::mutex> guard(mutex);
    Rotate(path, line.size(), rules);
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (rules.create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, static_cast<mode_t>(rules.mode));
    if (fd < 0) {
        return Failure("abrir o arquivo", path, errno);
    }
    std::string failure;
    if (rules.lockFile && !Lock(fd)) {
        failure = Failure("travar o arquivo", path, errno);
    } else if (!platform::WriteAll(fd, line)) {
        failure = Failure("gravar no arquivo", path, errno);
    }
    ::close(fd);
    return failure;
}

}  // namespace core
