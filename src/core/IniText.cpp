/*
 * Reads and edits INI text as a byte string. Lines splits the text into records holding byte
 * offsets into the original text. FindSection finds the first matching header and the lines up to
 * the next header, and KeyLine pulls the key and value out of one line. IniValue scans that span
 * for the first matching key. WithIniValue copies the whole text and makes exactly one splice at
 * recorded offsets, so every byte outside the edited or added line is kept.
 */
#include "core/IniText.h"

#include <vector>

namespace core {

namespace {

// The UTF-8 byte-order mark is skipped by Lines so that a header on the first line is still
// recognized; its bytes stay in any copy of the text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trimmed(std::string_view text) {
    // CR counts as a blank, so a stray CR inside a line is trimmed too, not only the one before
    // the '\n'.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; any byte from 0x80 up must match exactly, in whatever
        // code page the file uses.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One line of the text: its content, without the line end, and where the next line begins.
struct Line {
    // Both offsets index the original text; `end` stops before "\r\n" or "\n", and `next` is one
    // past the '\n', or text.size() for a last line without one.
    std::size_t begin;
    std::size_t end;
    std::size_t next;
    std::string_view content;
};

std::vector<Line> Lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t begin = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (begin < text.size()) {
        const std::size_t newline = text.find('\n', begin);
        const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
        std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        // For "a\r\nb", the first line has begin 0, newline 2, end 1 after dropping the CR, and
        // next 3.
        if (end > begin && text[end - 1] == '\r') {
            --end;
        }
        // A text ending in '\n' yields no empty line after it, because the loop stops at
        // text.size().
        lines.push_back({begin, end, next, text.substr(begin, end - begin)});
        begin = next;
    }
    return lines;
}

// The name of a "[Section]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trimmed(line);
    if (!line.starts_with('[')) {
        return std::nullopt;
    }
    line.remove_prefix(1);
    // With no ']' the whole rest is the name, so "[Main" gives "Main", and "  [ Main ] ;c" gives
    // "Main".
    return Trimmed(line.substr(0, line.find(']')));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// The key and value of a "Key=Value" line; comments and lines without '=' have none.
std::optional<Entry> KeyLine(std::string_view line) {
    const std::string_view trimmed = Trimmed(line);
    const std::size_t equals = trimmed.find('=');
    // A line that starts with ';' is a comment even when it holds '='. "=x" is still an entry,
    // with an empty key.
    if (trimmed.starts_with(';') || equals == std::string_view::npos) {
        return std::nullopt;
    }
    // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c".
    return Entry{Trimmed(trimmed.substr(0, equals)), Trimmed(trimmed.substr(equals + 1))};
}

// The lines of the first section named `section`: the header's index and one past the last.
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionRange> FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i].content);
        if (!name || !SameName(*name, section)) {
            continue;
        }
        // The span ends at the next header of any name; later sections with the same name are
        // never searched.
        std::size_t end = i + 1;
        while (end < lines.size() && !SectionName(lines[end].content)) {
            ++end;
        }
        return SectionRange{i, end};
    }
    return std::nullopt;
}

// "Key=Value".
std::string Assignment(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    return line.append(key).append("=").append(value);
}

}  // namespace

std::optional<std::string> IniValue(std::string_view text, std::string_view section,
                                    std::string_view key) {
    const std::vector<Line> lines = Lines(text);
    const auto range = FindSection(lines, section);
    if (!range) {
        return std::nullopt;
    }
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        const auto entry = KeyLine(lines[i].content);
        if (!entry || !SameName(entry->key, key)) {
            continue;
        }
        std::string_view value = entry->value;
        // Quotes are removed only when the same quote char is at both ends and there are at least
        // two chars: "\"x\"" gives x, while "'x\"" and a lone "\"" stay unchanged.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}

std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
    // The line end is taken from the first line: CR LF when its '\n' follows a '\r' or when there
    // is no '\n' at all (an empty text included), otherwise LF.
    const std::size_t firstNewline = text.find('\n');
    const std::string_view eol = firstNewline == std::string_view::npos ||
                                         (firstNewline > 0 && text[firstNewline - 1] == '\r')
                                     ? "\r\n"
                                     : "\n";
    const std::vector<Line> lines = Lines(text);
    std::string result(text);

    const auto range = FindSection(lines, section);
    if (!range) {
        // Keeps the new header from being glued to a last line that has no line end.
        if (!result.empty() && !result.ends_with('\n')) {
            result += eol;
        }
        result.append("[").append(section).append("]").append(eol);
        result.append(Assignment(key, value)).append(eol);
        return result;
    }

    // Starting at the header means a section with only blank lines gets the key right after its
    // header. Trailing blank lines before the next section stay below the added key.
    std::size_t lastFilled = range->header;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        const Line& line = lines[i];
        if (const auto entry = KeyLine(line.content); entry && SameName(entry->key, key)) {
            // Only the content span is replaced, so the line's own end and the file's spelling of
            // the key are kept.
            result.replace(line.begin, line.end - line.begin, Assignment(entry->key, value));
            return result;
        }
        if (!Trimmed(line.content).empty()) {
            lastFilled = i;
        }
    }
    const Line& after = lines[lastFilled];
    const std::string added = Assignment(key, value);
    // For "[A]\nk=1", setting j: after.next is 7, which equals the size, and eol is "\n", so
    // "\nj=v" goes at 7, giving "[A]\nk=1\nj=v".
    if (after.next == text.size() && !text.ends_with('\n')) {  // the last line, without an end
        result.insert(after.next, std::string(eol).append(added));
    } else {
        result.insert(after.next, std::string(added).append(eol));
    }
    return result;
}

}  // namespace core
