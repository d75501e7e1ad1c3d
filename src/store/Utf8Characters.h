#pragma once

#include <string_view>

namespace store {

// Walks UTF-8 text one character at a time: each step gives the bytes of one well-formed
// character, or a single byte where the text is not well-formed UTF-8 (so nothing is lost).
class Utf8Characters {
  public:
    explicit Utf8Characters(std::string_view text) : rest_(text) {}
    // The next character's bytes; false at the end of the text.
    bool Next(std::string_view& character);

  private:
    std::string_view rest_;
};

}  // namespace store
