// Finding an installed printer by the name a setting gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Spooler.h"

namespace {

struct MatchCase {
    const char* wanted;
    const char* found;  // empty: none
};

class MatchPrinterTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchPrinterTest, FindsTheNamedPrinter) {
    const std::vector<std::string> printers = {"Cupom@loja", "Elgin i9", "cupom",
                                               "Bematech@caixa2"};
    EXPECT_EQ(platform::MatchPrinter(printers, GetParam().wanted), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, MatchPrinterTest,
    ::testing::Values(MatchCase{"Elgin i9", "Elgin i9"}, MatchCase{"ELGIN I9", "Elgin i9"},
                      // The printer of this machine before the one of another server.
                      MatchCase{"CUPOM", "cupom"},
                      // Another server's printer by its own name.
                      MatchCase{"bematech", "Bematech@caixa2"}, MatchCase{"Elgin", ""},
                      MatchCase{"caixa2", ""}, MatchCase{"", ""}));

}  // namespace
