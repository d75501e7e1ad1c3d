#include <gtest/gtest.h>

#include <string>

#include "store/TServiceBase.h"

namespace {

enum class Operation { Normalize, RemoveAcentos, RemoveCaracter };

struct Case {
    Operation operation;
    std::string input;
    std::string removed;  // characters to remove (RemoveCaracter only)
    std::string expected;
};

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
    EXPECT_EQ(Apply(GetParam()), GetParam().expected) << "input: " << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextCleanupTest,
    testing::Values(Case{Operation::Normalize, "José d'Ávila/Çé", "", "Jose dAvilaCe"},
                    Case{Operation::Normalize, "Nº 12-A", "", "N 12A"},
                    Case{Operation::Normalize, "", "", ""},
                    Case{Operation::Normalize, "a{b}[c]´d`e^f~g<h>i\\j", "", "abcdefghij"},
                    Case{Operation::Normalize, "Ærø Straße 7", "", "r Strae 7"},
                    Case{Operation::Normalize, "Tab\there; drop--", "", "Tabhere drop"},
                    Case{Operation::RemoveAcentos, "ÅÆØ", "", "ÅÆØ"},
                    Case{Operation::RemoveAcentos, "ÀÿÝ", "", "AÿY"},
                    Case{Operation::RemoveAcentos, "ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝ", "",
                         "AAAAACEEEEIIIINOOOOOUUUUY"},
                    Case{Operation::RemoveAcentos, "àáâãäçèéêëìíîïñòóôõöùúûüý", "",
                         "aaaaaceeeeiiiinooooouuuuy"},
                    Case{Operation::RemoveAcentos, "ßåæø€日", "", "ßåæø€日"},
                    Case{Operation::RemoveCaracter, "a<b>c", "<>", "abc"},
                    Case{Operation::RemoveCaracter, "", "<>", ""},
                    Case{Operation::RemoveCaracter, "naïve ´x´", "´ï", "nave x"},
                    // Removing "Ã" must not cut the other characters that share its first byte.
                    Case{Operation::RemoveCaracter, "ÃÁé", "Ã", "Áé"},
                    // Bytes that are not UTF-8 are kept as they are.
                    Case{Operation::RemoveCaracter, "a\xff\xc3", "<", "a\xff\xc3"}));

}  // namespace
