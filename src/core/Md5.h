#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// MD5 digest (RFC 1321) of `bytes`.
std::array<uint8_t, 16> Md5(std::string_view bytes);
// The digest as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace core
