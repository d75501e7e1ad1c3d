#pragma once

#include <cstddef>
#include <string>

namespace core {

// The server's own log of requests and errors: logs/talvane.log beside the executable, rotated
// over five files of 5 MiB each. Opened on first use; safe to call from any thread. A log that
// cannot be opened or written is skipped silently, so logging never fails a request.
class RequestLog {
  public:
    static void Info(const std::string& text);
    static void Error(const std::string& text);

    // Folder the log files are written to (default: "logs" beside the executable).
    static std::string Folder();
    // Points the log at another folder (tests); an empty folder restores the default.
    // Closes the current file; the next entry opens the new one.
    static void SetFolderForTesting(const std::string& folder);
    // Writes every buffered entry to disk.
    static void Flush();

    static constexpr const char* kFileName = "talvane.log";
    static constexpr std::size_t kMaxFileSize = 5 * 1024 * 1024;
    static constexpr std::size_t kFileCount = 5;
};

}  // namespace core
