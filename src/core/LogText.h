#pragma once

#include <string>
#include <string_view>

namespace core {

// `text` made safe to write as one line of a log: every control character (C0, DEL, the C1
// range and the Unicode line and paragraph separators) becomes a visible escape, "\r", "\n",
// "\t" or "\xHH" / "\u2028", so a value that holds a line break cannot start a line of its own
// that looks like the log's. Everything else, other UTF-8 text included, passes unchanged.
std::string LogText(std::string_view text);

}  // namespace core
