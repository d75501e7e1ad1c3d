/*
 * Keeps a per-user login autostart entry as a desktop file in the XDG autostart folder, with the
 * command to run as its Exec value. WriteAutostartCommand encodes the argument list with
 * EncodeExecValue and writes the whole file through AtomicReplaceFile. An empty command writes an
 * entry marked hidden and disabled instead of removing the file. ReadAutostartCommand reads the
 * Exec key of the [Desktop Entry] group back through DecodeExecValue. IsAutostartRegistered counts
 * an entry as registered only when the file opens and that command is non-empty.
 */
#include "platform/Autostart.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/FileIo.h"
#include "platform/Paths.h"

namespace platform {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Characters that force an argument into double quotes in an Exec key.
bool NeedsQuotes(std::string_view arg) {
    // An empty argument is quoted so that it survives as "" instead of vanishing between spaces;
    // the set covers blanks, quotes, backslash and shell-special characters.
    return arg.empty() || arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string_view::npos;
}

// Backslash escapes of desktop-entry string values (backslash-n is a line feed, and
// so on); backslash-s, a blank, is only ever read.
constexpr char kEscaped[] = "\n\t\r\\";
// Matched by index with kEscaped: the escape for kEscaped[i] is a backslash followed by
// kEscapeLetters[i].
constexpr char kEscapeLetters[] = "ntr\\";

// mkdir -p
bool MakeFolders(const std::string& folder) {
    // Starting at 1 keeps the leading separator of an absolute path from being tried as an empty
    // name. Each prefix that ends at a separator, then the whole path, is created with owner-only
    // permissions. A folder that already exists is accepted.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos == folder.size() || folder[pos] == kPathSeparator) {
            const std::string part = folder.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::string AutostartFolder() {
    std::string config = Env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated like an unset one and falls back to $HOME/.config.
    if (config.empty() || config.front() != kPathSeparator) {
        config = JoinPath({Env("HOME"), ".config"});
    }
    return IncludeTrailingSeparator(JoinPath({config, "autostart"}));
}

std::string AutostartEntryPath(std::string_view name) {
    // AutostartFolder already ends with a separator, so name "app" gives
    // ".../autostart/app.desktop".
    return AutostartFolder() + std::string(name) + ".desktop";
}

std::string EncodeExecValue(const std::vector<std::string>& command) {
    std::string line;
    for (const std::string& arg : command) {
        if (!line.empty()) {
            line.push_back(' ');
        }
        const bool quoted = NeedsQuotes(arg);
        if (quoted) {
            line.push_back('"');
        }
        for (char c : arg) {
            // Inside quotes these four characters get a backslash; an unquoted argument never
            // holds them, because NeedsQuotes would have quoted it.
            if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) {
                line.push_back('\\');
            }
            line.push_back(c);
            // Percent starts a field code in Exec, so a literal one is doubled: "50%" becomes
            // "50%%".
            if (c == '%') {
                line.push_back('%');
            }
        }
        if (quoted) {
            line.push_back('"');
        }
    }
    // String-value escapes of the desktop file come on top of the Exec quoting.
    std::string value;
    for (char c : line) {
        const char* escape = std::strchr(kEscaped, c);
        // strchr also matches the terminating NUL, so a NUL byte is excluded here and copied as it
        // is. Example: the argument a"b becomes "a\"b" after quoting, and each backslash is
        // escaped again, giving "a\\"b" in the file.
        if (c != '\0' && escape != nullptr) {
            value.push_back('\\');
            value.push_back(kEscapeLetters[escape - kEscaped]);
        } else {
            value.push_back(c);
        }
    }
    return value;
}

std::vector<std::string> DecodeExecValue(std::string_view value) {
    std::string line;
    for (size_t i = 0; i < value.size(); ++i) {
        // The first pass undoes the string-value escapes. A lone backslash at the very end is
        // kept, and an unknown escape letter yields that letter without its backslash.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            const char* letter = std::strchr(kEscapeLetters, next);
            if (next == 's') {
                line.push_back(' ');
            } else {
                line.push_back(next != '\0' && letter != nullptr ? kEscaped[letter - kEscapeLetters]
                                                                 : next);
            }
        } else {
            line.push_back(value[i]);
        }
    }
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    bool quoted = false;
    // The second pass splits on spaces outside quotes. Inside quotes, a backslash takes the next
    // character literally, and a quote ends quoting without ending the argument, so "" yields an
    // empty argument.
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size()) {
                current.push_back(line[++i]);
            } else if (c == '"') {
                quoted = false;
            } else {
                current.push_back(c);
            }
        } else if (c == ' ') {
            if (inArg) {
                args.push_back(current);
                current.clear();
                inArg = false;
            }
        } else if (c == '"') {
            quoted = true;
            inArg = true;
        } else {
            current.push_back(c);
            inArg = true;
        }
        // A doubled percent collapses to one, in or out of quotes, undoing EncodeExecValue.
        if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
            ++i;
        }
    }
    if (inArg) {
        args.push_back(current);
    }
    return args;
}

std::optional<std::vector<std::string>> ReadAutostartCommand(std::string_view name) {
    std::ifstream in(AutostartEntryPath(name), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        // Accepts lines that end in CR LF as well.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '[') {
            // Every group header switches the current group; only keys inside [Desktop Entry] are
            // read, and the first Exec there is returned.
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.rfind("Exec=", 0) == 0) {
            return DecodeExecValue(std::string_view(line).substr(5));
        }
    }
    // The file exists but has no Exec key: the result is an empty command, which
    // IsAutostartRegistered treats as not registered.
    return std::vector<std::string>{};
}

bool WriteAutostartCommand(std::string_view name, const std::vector<std::string>& command) {
    const std::string folder = AutostartFolder();
    if (!MakeFolders(folder)) {
        return false;
    }
    std::ostringstream text;
    // Hidden and X-GNOME-Autostart-enabled both follow whether the command is empty, so writing an
    // empty command leaves a disabled entry in place.
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=" << name << "\n"
         << "Exec=" << EncodeExecValue(command) << "\n"
         << "Hidden=" << (command.empty() ? "true" : "false") << "\n"
         << "X-GNOME-Autostart-enabled=" << (command.empty() ? "false" : "true") << "\n";

    // Goes through a temporary file and a rename, so a reader sees either the old entry or the
    // complete new one.
    return AtomicReplaceFile(AutostartEntryPath(name), text.str(), 0644);
}

bool IsAutostartRegistered(std::string_view name) {
    const auto command = ReadAutostartCommand(name);
    return command.has_value() && !command->empty();
}

}  // namespace platform
