#pragma once

#include <optional>
#include <string_view>

namespace web {

enum class HttpMethod : unsigned { Get, Post, Put, Delete, Head, Options, Patch, Trace };

// A set of methods an action accepts.
class HttpMethods {
  public:
    constexpr HttpMethods() = default;
    constexpr HttpMethods(HttpMethod method) : bits_(Bit(method)) {}  // NOLINT: a one-method set
    constexpr HttpMethods operator|(HttpMethods other) const {
        HttpMethods r;
        r.bits_ = bits_ | other.bits_;
        return r;
    }
    constexpr bool Contains(HttpMethod method) const { return (bits_ & Bit(method)) != 0; }

  private:
    static constexpr unsigned Bit(HttpMethod m) { return 1u << static_cast<unsigned>(m); }
    unsigned bits_ = 0;
};

constexpr HttpMethods operator|(HttpMethod a, HttpMethod b) {
    return HttpMethods(a) | b;
}

// The method named exactly (upper case) by `name`: "GET", "POST", "PUT", "DELETE", "HEAD",
// "OPTIONS", "PATCH" or "TRACE".
std::optional<HttpMethod> ParseHttpMethod(std::string_view name);

}  // namespace web
