#include "core/LogFile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/FileIo.h"

namespace core {

namespace {

std::string Failure(const char* what, const std::string& path, int error) {
    return std::string("Não foi possível ") + what + " " + path + ": " + std::strerror(error);
}

// A UTF-8 name as the file system's path (on Windows a narrow string would be the ANSI code page).
std::filesystem::path FsPath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// Moves the log to its older files when the line would take it past its size; a step that fails
// leaves the files as they are (a line is never lost for it).
void Rotate(const std::string& path, std::size_t incoming, const LogFileRules& rules) {
    if (rules.files <= 1) {
        return;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(FsPath(path), ec);
    if (ec || size == 0 || size + incoming <= rules.maxSize) {
        return;
    }
    std::filesystem::remove(FsPath(OlderLogFile(path, rules.files - 1)), ec);
    for (int n = rules.files - 2; n >= 1; --n) {
        std::filesystem::rename(FsPath(OlderLogFile(path, n)), FsPath(OlderLogFile(path, n + 1)),
                                ec);
    }
    std::filesystem::rename(FsPath(path), FsPath(OlderLogFile(path, 1)), ec);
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
    const int flags = O_WRONLY | O_APPEND | (rules.create ? O_CREAT : 0);
    platform::FileDescriptor file = platform::OpenFile(path, flags, rules.mode);
    if (!file.valid()) {
        return Failure("abrir o arquivo", path, errno);
    }
    if (rules.lockFile && !platform::LockFile(file.get())) {
        return Failure("travar o arquivo", path, errno);
    }
    if (!platform::WriteAll(file.get(), line)) {
        return Failure("gravar no arquivo", path, errno);
    }
    return "";
}

}  // namespace core
