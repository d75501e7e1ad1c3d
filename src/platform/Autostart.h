#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user's start-up list: an XDG autostart desktop entry per program, named
// after the entry's value name ("Lumbrant" -> Lumbrant.desktop).
namespace platform {

// $XDG_CONFIG_HOME/autostart/ (an absolute XDG_CONFIG_HOME only), otherwise
// $HOME/.config/autostart/, always ending with the separator.
std::string AutostartFolder();
std::string AutostartEntryPath(std::string_view name);

// The command of the entry, one string per argument; std::nullopt when there is no
// entry file. An entry written with an empty command reads as an empty list.
std::optional<std::vector<std::string>> ReadAutostartCommand(std::string_view name);

// Writes the entry (creating the folder when needed), replacing it atomically. An
// empty command keeps the file with an empty Exec= and Hidden=true, so desktops
// ignore it. Returns false when the entry cannot be written.
bool WriteAutostartCommand(std::string_view name, const std::vector<std::string>& command);

// The entry exists and its command is not empty.
bool IsAutostartRegistered(std::string_view name);

// The Exec= value of a desktop entry for `command` (argument quoting, "%%" and
// the backslash escapes of string values), and back.
std::string EncodeExecValue(const std::vector<std::string>& command);
std::vector<std::string> DecodeExecValue(std::string_view value);

}  // namespace platform
