#include "platform/Restart.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Process.h"

namespace platform {

namespace {

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted.push_back(c);
        }
    }
    return quoted + "'";
}

}  // namespace

std::string RestartScriptName() {
    return "reset.sh";
}

// Processes are matched on the executable file behind
// /proc/<pid>/exe, never on a name, so nothing else that happens to share the
// program's name is touched, and the script's own shell is skipped. A copy whose
// executable was replaced on disk (an update) shows the path with " (deleted)"
// appended, and is ended all the same: it still holds the port.
std::string RestartScript(const std::string& /*processName*/, const std::string& executable,
                          long delay) {
    std::string resolved = executable;
    if (char* real = ::realpath(executable.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%ld.%03ld", delay / 1000, delay % 1000);
    return "#!/bin/sh\n"
           "# Restarts the program: ends every process running it by force, waits a\n"
           "# moment and starts it again, without arguments, detached.\n"
           "exe=" +
           ShellQuote(executable) +
           "\n"
           "target=" +
           ShellQuote(resolved) +
           "\n"
           "for entry in /proc/[0-9]*; do\n"
           "    pid=${entry#/proc/}\n"
           "    [ \"$pid\" = \"$$\" ] && continue\n"
           "    running=$(readlink \"$entry/exe\" 2>/dev/null)\n"
           "    if [ \"$running\" = \"$target\" ] || [ \"$running\" = \"$target (deleted)\" ]; "
           "then\n"
           "        kill -KILL \"$pid\" 2>/dev/null\n"
           "    fi\n"
           "done\n"
           "sleep " +
           std::string(seconds) +
           "\n"
           "setsid -f \"$exe\" </dev/null >/dev/null 2>&1\n";
}

void StartRestartScript(const std::string& path) {
    ShellOpen("/bin/sh", {path});
}

}  // namespace platform
