#pragma once

#include <string>
#include <vector>

namespace platform {

// The shell "open" of a program or script: starts `file` (searched on PATH when it
// has no folder) with `args`, without a shell between, and never waits for it.
// Linux: detached in a session of its own, with stdin, stdout and stderr on /dev/null, no
// descriptor of ours, and default signal handling (nothing blocked or ignored); the caller never
// has to reap it (double fork). Windows: CreateProcessW with the arguments quoted as the C
// runtime reads them back, detached from the console, in a process group of its own, no handle
// of ours inherited. Returns false when the program could not be started.
bool ShellOpen(const std::string& file, const std::vector<std::string>& args = {});

// Locking keyboard and mouse input of the desktop. Windows: the BlockInput call (true when the
// input is locked, or unlocked). Linux has no such call: does nothing and returns false, so
// callers know the input was not locked.
bool BlockInput(bool block);

// This process's id (getpid; GetCurrentProcessId).
int CurrentProcessId();
// Whether a process with this id runs (or cannot be told not to); false once it is gone.
bool ProcessRunning(int pid);

}  // namespace platform
