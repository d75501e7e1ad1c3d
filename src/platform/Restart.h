#pragma once

#include <string>

// The throw-away script that restarts the program: it ends every process running the program by
// force, waits, and starts the executable again without arguments.
namespace platform {

// Its file name in the temporary folder: "reset.sh" (Linux), "reset.bat" (Windows).
std::string RestartScriptName();

// Its text for the executable at `executable` (full path) named `processName`, waiting `delayMs`
// between the end and the new start. Linux: a shell script that matches processes on the file
// behind /proc/<pid>/exe (never on a name). Windows: four lines in the ANSI code page, each ended
// by CR LF: "@echo off", "taskkill /F /IM <processName>", "timeout /T <seconds> /NOBREAK" (the
// delay rounded up to whole seconds) and start "" "<executable>".
std::string RestartScript(const std::string& processName, const std::string& executable,
                          long delayMs);

// Starts the written script at `path` hidden and never waits for it; what becomes of it is not
// the caller's concern (Linux: /bin/sh; Windows: the shell's "open" with a hidden window).
void StartRestartScript(const std::string& path);

}  // namespace platform
