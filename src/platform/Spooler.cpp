/*
 * Picks the printer that a configured name refers to from a list of printer names, comparing ASCII
 * letters without regard to case.
 */
#include "platform/Spooler.h"

#include <algorithm>

namespace platform {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string MatchPrinter(const std::vector<std::string>& printers, std::string_view wanted) {
    for (const auto& printer : printers) {
        if (SameIgnoringCase(printer, wanted)) {
            return printer;
        }
    }
    // Runs only after no name matched whole, so an exact name wins over one that matches only
    // before its first '@'; the first in list order is returned, empty when none matches.
    for (const auto& printer : printers) {
        const size_t at = printer.find('@');
        if (at != std::string::npos && SameIgnoringCase(printer.substr(0, at), wanted)) {
            return printer;
        }
    }
    return {};
}

}  // namespace platform
