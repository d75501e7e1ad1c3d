#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "NativePath.h"  // from the folder of this system's implementation

// Where things are on this machine: the running executable, the temporary folder,
// and the path joining rules the rest of the program relies on.
namespace platform {

// The native path separator ('/' on Linux, '\\' on Windows).
inline constexpr char kPathSeparator = kNativePathSeparator;

// The value of an environment variable in UTF-8; empty when it is not set.
std::string EnvironmentVariable(const char* name);
// Sets it (for this process and the programs it starts), or removes it when `value` is null.
void PutEnvironmentVariable(const char* name, const char* value);

// Full path of the running executable (resolved, absolute); after the file was replaced on disk
// while the program runs, still that path.
std::string ExecutablePath();
// Folder of the running executable, always ending with the separator: where the program's
// settings and logs live. The environment variable TALVANE_FOLDER, when set and not empty, names
// another folder for them (a second copy on one machine, the tests).
std::string ExecutableFolder();
// File name of the running executable, without folder.
std::string ExecutableName();

// The operating system's temporary folder, ending with the separator
// (Linux: $TMPDIR when set and not empty, otherwise /tmp/; Windows: GetTempPathW).
std::string TempFolder();

// Full path of the label settings file CONFIG.ini: the folder named by the
// environment variable TEMP, or the executable's folder when TEMP is empty or
// unset, with a trailing separator ensured, followed by "CONFIG.ini".
std::string ConfigIniPath();

// `path` with exactly one separator at its end (an empty path stays empty).
std::string IncludeTrailingSeparator(std::string path);

// Position of the last separator in `path` (Windows takes '/' for one too), or npos.
std::size_t LastSeparator(std::string_view path);

// Joins path parts with single separators: JoinPath({"/a/", "req", "intpos.001"})
// gives "/a/req/intpos.001" (on Windows JoinPath({"C:\\TEF_DIAL\\", "req"}) gives
// "C:\\TEF_DIAL\\req"). Empty parts are skipped.
std::string JoinPath(const std::vector<std::string_view>& parts);

}  // namespace platform
