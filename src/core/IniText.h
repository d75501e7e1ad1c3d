#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text of an INI settings file, read and changed as the Windows private-profile functions
// do: "[Section]" header lines, "Key=Value" lines below them, section and key names compared
// without regard to ASCII case, blanks around names and values ignored, lines starting with ';'
// and lines without '=' left alone. Works on the file's bytes as they are (any code page).
namespace core {

// The value of `key` in the first section named `section`, its first occurrence, trimmed and
// without matching surrounding quotes; nothing when the section or the key is missing.
std::optional<std::string> IniValue(std::string_view text, std::string_view section,
                                    std::string_view key);

// `text` with `key` in `section` set to `value`. Only the key's line changes ("Key=Value", the
// key spelled as the file has it); a missing key is added after the section's last non-empty
// line, a missing section at the end. Every other byte stays as it was: comments, blank lines,
// lines without '=', a byte-order mark, the file's line ends (CR LF for an empty text).
// Names and values must not hold line breaks.
std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);

}  // namespace core
