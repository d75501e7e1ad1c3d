/*
 * Table-driven checks of three text cleanup helpers of TServiceBase: normalize, RemoveAcentos and
 * RemoveCaracter. Each Case carries its operation, input, the characters to remove and the
 * expected text. Apply dispatches the Case to its helper, and a single parameterized test compares
 * the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/TServiceBase.h"
#include "support/CaseName.h"

namespace {

enum class Operation { Normalize, RemoveAcentos, RemoveCaracter };

struct Case {
    const char* name;
    Operation operation;
    std::string input;
    std::string removed;  // characters to remove (RemoveCaracter only)
    std::string expected;
};

// The trailing return after the switch only gives the function a value on a path the enum's three
// values never reach.
std::string Apply(const Case& c) {
    switch (c.operation) {
        case Operation::Normalize:
            return TServiceBase::normalize(c.input);
        case Operation::RemoveAcentos:
            return TServiceBase::RemoveAcentos(c.input);
        case Operation::RemoveCaracter:
            return TServiceBase::RemoveCaracter(c.input, c.removed);
    }
    return "";
}

class TextCleanupTest : public testing::TestWithParam<Case> {};

TEST_P(TextCleanupTest, GivesExpectedText) {
    // The input is streamed on failure so the failing text shows beside the case name.
    EXPECT_EQ(Apply(GetParam()), GetParam().expected) << "input: " << GetParam().input;
}

// normalize drops accents, punctuation, brackets, tabs, semicolons, double hyphens and letters
// with no plain form, such as Æ, ø and ß. RemoveAcentos maps only the listed accented letters and
// leaves Å, Æ, Ø, ÿ and the rest unchanged. RemoveCaracter matches whole UTF-8 characters, not
// single bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCleanupTest,
    testing::Values(
        Case{"NormalizeDropsAccentsAndPunctuation", Operation::Normalize, "José d'Ávila/Çé", "",
             "Jose dAvilaCe"},
        Case{"NormalizeDropsOrdinalAndHyphen", Operation::Normalize, "Nº 12-A", "", "N 12A"},
        Case{"NormalizeEmpty", Operation::Normalize, "", "", ""},
        Case{"NormalizeDropsBracketsAndMarks", Operation::Normalize, "a{b}[c]´d`e^f~g<h>i\\j", "",
             "abcdefghij"},
        Case{"NormalizeDropsLettersWithoutPlainForm", Operation::Normalize, "Ærø Straße 7", "",
             "r Strae 7"},
        Case{"NormalizeDropsControlsAndComments", Operation::Normalize, "Tab\there; drop--", "",
             "Tabhere drop"},
        Case{"AcentosKeepsNordicCapitals", Operation::RemoveAcentos, "ÅÆØ", "", "ÅÆØ"},
        Case{"AcentosKeepsSmallYDiaeresis", Operation::RemoveAcentos, "ÀÿÝ", "", "AÿY"},
        Case{"AcentosUpperCase", Operation::RemoveAcentos, "ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝ", "",
             "AAAAACEEEEIIIINOOOOOUUUUY"},
        Case{"AcentosLowerCase", Operation::RemoveAcentos, "àáâãäçèéêëìíîïñòóôõöùúûüý", "",
             "aaaaaceeeeiiiinooooouuuuy"},
        Case{"AcentosKeepsOtherCharacters", Operation::RemoveAcentos, "ßåæø€日", "", "ßåæø€日"},
        Case{"CaracterRemovesEach", Operation::RemoveCaracter, "a<b>c", "<>", "abc"},
        Case{"CaracterEmpty", Operation::RemoveCaracter, "", "<>", ""},
        Case{"CaracterTwoByteCharacters", Operation::RemoveCaracter, "naïve ´x´", "´ï", "nave x"},
        // Removing "Ã" must not cut the other characters that share its first byte.
        Case{"CaracterKeepsSharedLeadByte", Operation::RemoveCaracter, "ÃÁé", "Ã", "Áé"},
        // Bytes that are not UTF-8 are kept as they are.
        Case{"CaracterKeepsInvalidBytes", Operation::RemoveCaracter, "a\xff\xc3", "<",
             "a\xff\xc3"}),
    support::CaseName());

}  // namespace
