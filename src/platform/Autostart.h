#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user's start-up list. Linux: an XDG autostart desktop entry per program, named after the
// entry's value name ("Lumbrant" -> Lumbrant.desktop). Windows: a string value of that name under
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run, whose data is the command
// line, its parts joined by blanks and not quoted (the program's full path, then its switches).
namespace platform {

// $XDG_CONFIG_HOME/autostart/ (an absolute XDG_CONFIG_HOME only), otherwise
// $HOME/.config/autostart/, always ending with the separator; on Windows the Run key
// ("HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run\").
std::string AutostartFolder();
// Where the entry is (its file; on Windows the key followed by the value's name).
std::string AutostartEntryPath(std::string_view name);

// The command of the entry, one string per argument; std::nullopt when there is no
// entry. An entry written with an empty command reads as an empty list. (Windows: the value's
// data split at blanks.)
std::optional<std::vector<std::string>> ReadAutostartCommand(std::string_view name);

// Writes the entry (creating the folder, or the key, when needed), replacing it atomically. An
// empty command keeps the file with an empty Exec= and Hidden=true, so desktops
// ignore it (on Windows: the value with empty data). Returns false when the entry cannot be
// written.
bool WriteAutostartCommand(std::string_view name, const std::vector<std::string>& command);

// The entry exists and its command is not empty.
bool IsAutostartRegistered(std::string_view name);

// The Exec= value of a desktop entry for `command` (argument quoting, "%%" and
// the backslash escapes of string values), and back. Linux only.
std::string EncodeExecValue(const std::vector<std::string>& command);
std::vector<std::string> DecodeExecValue(std::string_view value);

}  // namespace platform
