#include "core/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One decoder serves the HTTP Basic credentials and the pictures of the receipt printer. The
// rows marked "was" are where the printer's former decoder answered otherwise.
TEST(DecodeBase64, StrictAlphabetOptionalPadding) {
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"dXNlcjo4NTI=", "user:852"},
        {"dXNlcjo4NTI", "user:852"},  // was refused: padding is optional
        {"Qk0", "BM"},                // was refused
        {"Qk0=", "BM"},
        {"QQ==", "A"},
        {"QQ", "A"},  // was refused
        {"", ""},     // was refused; a BMP block with nothing is a path all the same
        {"+/+/", std::string("\xFB\xFF\xBF", 3)},
        {"AAA=", std::string(2, '\0')},
        {"dXNl cjo4NTI=", std::nullopt},     // was accepted: blanks are the caller's to remove
        {"dXNl\r\ncjo4NTI=", std::nullopt},  // was accepted
        {"dXNl cjo4NTI", std::nullopt},
        {"QQ\r\n", std::nullopt},
        {" QQ=", std::nullopt},
        {"!!!!", std::nullopt},
        {"dXNlcjo4NTI==", std::nullopt},  // too much padding
        {"d", std::nullopt},              // one character is no byte
        {"dXNlc", std::nullopt},
        {"QQ=", std::nullopt},  // padding that does not complete the group
        {"dX=N", std::nullopt},
        {"QQ==QQ==", std::nullopt},  // padding inside
        {"====", std::nullopt},
        {"a===", std::nullopt},
        {"-_-_", std::nullopt},  // the URL alphabet is another one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::DecodeBase64(c.text), c.bytes) << c.text;
    }
}

}  // namespace
