/*
 * Tests the pure text functions behind the INI calls. WithIniValue returns the whole text with one
 * key set, and each case compares the complete result, so any change to other lines fails.
 * IniValue returns the first matching value, or nullopt when there is none. Section and key names
 * match in any case. Byte order marks and comments are kept, and the file's own line ending is
 * reused.
 */
#include "core/IniText.h"

#include <gtest/gtest.h>

#include <string>

#include "support/CaseName.h"

namespace {

using core::IniValue;
using core::WithIniValue;

struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class WithIniValueTest : public testing::TestWithParam<WriteCase> {};

// c.after is the entire expected text, not just the key's line.
TEST_P(WithIniValueTest, ChangesOnlyTheKeysLine) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(WithIniValue(c.before, c.section, c.key, c.value), c.after);
}

// A new key goes after the section's last non-blank line. A last line without an ending gets one
// before new text, except inside an empty last section, where the new key is left without a final
// break.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithIniValueTest,
    testing::Values(
        WriteCase{"EmptyText", "", "A", "K", "v", "[A]\r\nK=v\r\n"},
        WriteCase{"OtherLinesKeepTheirSpacing", "[A]\r\n  X = 1 \r\nK = old\r\nY=\t2\r\n", "A", "K",
                  "new", "[A]\r\n  X = 1 \r\nK=new\r\nY=\t2\r\n"},
        WriteCase{"LinesWithoutEqualsStay", "[A]\r\nfree text\r\nK=1\r\n", "A", "K", "2",
                  "[A]\r\nfree text\r\nK=2\r\n"},
        WriteCase{"ByteOrderMarkStays", "\xEF\xBB\xBF[A]\r\nK=1\r\n", "A", "K", "2",
                  "\xEF\xBB\xBF[A]\r\nK=2\r\n"},
        WriteCase{"NamesInAnyCaseKeyAsStored", "[impressora]\r\nnome=x\r\n", "IMPRESSORA", "NOME",
                  "y", "[impressora]\r\nnome=y\r\n"},
        WriteCase{"NewKeyAfterTheSectionsLastLine", "[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n", "A", "K",
                  "3", "[A]\r\nX=1\r\nK=3\r\n\r\n[B]\r\nY=2\r\n"},
        WriteCase{"NewKeyInAnEmptyLastSection", "[A]\r\nX=1\r\n[B]", "B", "K", "v",
                  "[A]\r\nX=1\r\n[B]\r\nK=v"},
        WriteCase{"NewSectionAfterALastLineWithoutEnd", "[A]\r\nX=1", "B", "K", "v",
                  "[A]\r\nX=1\r\n[B]\r\nK=v\r\n"},
        WriteCase{"LineFeedFileStaysSo", "[A]\nX=1\n", "A", "K", "v", "[A]\nX=1\nK=v\n"},
        WriteCase{"CommentIsNoKey", "[A]\r\n;K=1\r\n", "A", "K", "2", "[A]\r\n;K=1\r\nK=2\r\n"},
        WriteCase{"KeyBeforeAnySectionIsNotTheOne", "K=1\r\n[A]\r\n", "A", "K", "2",
                  "K=1\r\n[A]\r\nK=2\r\n"},
        WriteCase{"FirstOfTwoSectionsOfTheName", "[A]\r\nK=1\r\n[a]\r\nK=1\r\n", "A", "K", "2",
                  "[A]\r\nK=2\r\n[a]\r\nK=1\r\n"},
        WriteCase{"EmptyValue", "[A]\r\nK=1\r\n", "A", "K", "", "[A]\r\nK=\r\n"}),
    support::CaseName());

// The first matching key wins, so "path" shadows "PATH=segundo". Blanks around the value are
// trimmed, and a line starting with ';' is never a key.
TEST(IniValueTest, ReadsAsTheProfileFunctionsDo) {
    const std::string text =
        "\xEF\xBB\xBF[TEF]\r\n"
        "; PATH=comentario\r\n"
        "  path =  C:\\TEF_DIAL  \r\n"
        "PATH=segundo\r\n"
        "QUOTED=\"COM1\"\r\n"
        "HALF=\"COM1\r\n"
        "[POS]\r\n"
        "COLUNAS=48";
    EXPECT_EQ(IniValue(text, "tef", "PATH"), "C:\\TEF_DIAL");
    EXPECT_EQ(IniValue(text, "TEF", "QUOTED"), "COM1");
    // Only a matched pair of quotes is stripped; a lone opening quote stays.
    EXPECT_EQ(IniValue(text, "TEF", "HALF"), "\"COM1");
    EXPECT_EQ(IniValue(text, "POS", "COLUNAS"), "48");
    // A missing key or section gives nullopt rather than an empty string.
    EXPECT_EQ(IniValue(text, "POS", "PATH"), std::nullopt);
    EXPECT_EQ(IniValue(text, "NADA", "PATH"), std::nullopt);
}

}  // namespace
