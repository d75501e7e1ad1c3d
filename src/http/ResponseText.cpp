/*
 * Prepares messages for the status line and reads the client's Accept header by plain substring
 * search.
 */
#include "http/ResponseText.h"

namespace web {

namespace {

constexpr std::size_t kMaxReasonLength = 512;

}  // namespace

std::string ReasonPhrase(std::string_view message) {
    std::string reason(message.substr(0, kMaxReasonLength));
    if (message.size() > kMaxReasonLength) {
        // Do not leave half of a UTF-8 sequence at the cut.
        while (!reason.empty() && (static_cast<unsigned char>(reason.back()) & 0xC0) == 0x80) {
            reason.pop_back();
        }
        if (!reason.empty() && static_cast<unsigned char>(reason.back()) >= 0xC0) {
            reason.pop_back();
        }
    }
    for (char& c : reason) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20, tab included, and DEL become blanks; bytes from 0x80 up stay as UTF-8.
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return reason;
}

bool AcceptsJson(std::string_view accept) {
    return accept.empty() || accept.find("*/*") != std::string_view::npos ||
           accept.find("application/json") != std::string_view::npos;
}

bool PrefersHtml(std::string_view accept) {
    return accept.find("text/html") != std::string_view::npos;
}

}  // namespace web
