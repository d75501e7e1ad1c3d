/*
 * Maps an exact method name to HttpMethod by a linear scan of a fixed table.
 */
#include "http/HttpMethod.h"

#include <array>
#include <utility>

namespace web {

std::optional<HttpMethod> ParseHttpMethod(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, HttpMethod>, 8> kNames{{
        {"GET", HttpMethod::Get},
        {"POST", HttpMethod::Post},
        {"PUT", HttpMethod::Put},
        {"DELETE", HttpMethod::Delete},
        {"HEAD", HttpMethod::Head},
        {"OPTIONS", HttpMethod::Options},
        {"PATCH", HttpMethod::Patch},
        {"TRACE", HttpMethod::Trace},
    }};
    // The comparison is case-sensitive: "get" or "Get" yields nullopt, as does any method outside
    // the eight listed.
    for (const auto& [text, method] : kNames) {
        if (text == name) {
            return method;
        }
    }
    return std::nullopt;
}

}  // namespace web
