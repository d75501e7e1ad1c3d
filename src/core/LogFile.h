#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// How a log file is appended to. The application log, the TEF log and the receipt printer's
// traces differ only in these; what a line says (its stamp, code page and line end) is their
// caller's.
struct LogFileRules {
    // Whether a missing file is made (with `mode`) or is an error and stays missing.
    bool create = true;
    unsigned mode = 0600;
    // An exclusive lock on the file (flock) for the write, so that writers in other
    // processes neither fail for being second nor tear a line.
    bool lockFile = false;
    // With more than one file: a line that would take the file past `maxSize` bytes first moves
    // it to the older files ("LOG.txt" -> "LOG.1.txt" -> ... -> "LOG.<files - 1>.txt", the
    // oldest dropped), so lines are never torn.
    std::size_t maxSize = 0;
    int files = 1;
};

// Appends `line`, as it is, to the log file `path` with one write at the file's end. One writer
// at a time in this program. Returns "" or why it failed: "Não foi possível abrir o arquivo
// PATH: reason" (or "travar o arquivo", "gravar no arquivo").
std::string AppendLogLine(const std::string& path, std::string_view line,
                          const LogFileRules& rules);

// The name of the `n`-th older file of the log `path`: "TEF_LOG.txt", 2 -> "TEF_LOG.2.txt"; a
// name without an extension gets ".2" appended.
std::string OlderLogFile(const std::string& path, int n);

}  // namespace core
