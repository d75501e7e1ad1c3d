/*
 * Wraps the text in single quotes and doubles each quote inside it, reserving room for the two
 * outer quotes.
 */
#include "store/SqlLiteral.h"

namespace store {

std::string QuotedStr(std::string_view text) {
    std::string literal;
    literal.reserve(text.size() + 2);
    literal += '\'';
    for (const char c : text) {
        if (c == '\'') {
            literal += '\'';
        }
        literal += c;
    }
    literal += '\'';
    return literal;
}

}  // namespace store
