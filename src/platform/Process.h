#pragma once

#include <string>
#include <vector>

namespace platform {

// The shell "open" of a program or script: starts `file` (searched on PATH when it
// has no '/') with `args`, detached in a session of its own, with stdin, stdout and
// stderr on /dev/null, no descriptor of ours, and default signal handling (nothing blocked
// or ignored). The caller never has to reap it (double fork). Returns
// false when the program could not be started.
bool ShellOpen(const std::string& file, const std::vector<std::string>& args = {});

// Locking keyboard and mouse input of the desktop. Not available here: does
// nothing and returns false, so callers know the input was not locked.
bool BlockInput(bool block);

}  // namespace platform
