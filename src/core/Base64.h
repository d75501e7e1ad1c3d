#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// The bytes `text` encodes in Base64 (standard alphabet, "+" and "/"); empty when it is not
// Base64. The padding "=" is optional, but when present it completes the last group of four;
// no other character, blanks and line breaks included, is allowed. "" decodes to "".
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace core
