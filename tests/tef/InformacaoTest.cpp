/*
 * Tests TPdvInformacao, which holds one exchange-file value as text, and its conversions between
 * that text and amounts, integers, dates and times. It also tests the EscalaDecimal and EmCentavos
 * rounding helpers. The helpers Data, Hora and Texto build expected dates and values that hold
 * given text, and the parameterised suites name each case through support::CaseName. The
 * expectations fix three rules: a zero amount, integer or date is written as empty text; most
 * unreadable text reads back as zero; and some inputs raise EConvertError instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/CaseName.h"
#include "tef/Decimal.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvInformacao.h"

namespace {

// Builds the expected TDateTime for a calendar date. If TryEncodeDate rejects the date, the
// current test fails and 0 is returned, so a mistyped case shows up as a failure rather than as a
// wrong expectation.
tef::TDateTime Data(int ano, int mes, int dia) {
    tef::TDateTime d = 0;
    EXPECT_TRUE(tef::TryEncodeDate(ano, mes, dia, d));
    return d;
}

// Time-of-day counterpart of Data, with milliseconds fixed at 0.
tef::TDateTime Hora(int h, int n, int s) {
    tef::TDateTime t = 0;
    EXPECT_TRUE(tef::TryEncodeTime(h, n, s, 0, t));
    return t;
}

// Gives each read test a fresh value that holds only the given text.
TPdvInformacao Texto(const std::string& valor) {
    TPdvInformacao info;
    info.SetAsString(valor);
    return info;
}

// One SetAsFloat case; texto is the exact text expected back.
struct FloatEscrita {
    std::string name;
    double valor;
    const char* texto;
};

class AsFloatEscrita : public testing::TestWithParam<FloatEscrita> {};

// Amounts are written as whole cents with no separator, so 25.90 becomes 2590 and 0.05 becomes
// 005. Writing also marks the value as tiFloat.
TEST_P(AsFloatEscrita, WritesCentsWithoutSeparator) {
    TPdvInformacao info;
    info.SetAsFloat(GetParam().valor);
    EXPECT_EQ(info.AsString(), GetParam().texto);
    EXPECT_EQ(info.Tipo(), tiFloat);
}

// Rounding works on the decimal value. 0.015 goes to 2 cents and -0.015 to -2. 10.004 drops to
// 1000, and 1234567.891 becomes 123456789.
INSTANTIATE_TEST_SUITE_P(
    Valores, AsFloatEscrita,
    testing::Values(FloatEscrita{"Amount", 25.90, "2590"}, FloatEscrita{"FiveCents", 0.05, "005"},
                    FloatEscrita{"One", 1, "100"}, FloatEscrita{"ZeroIsEmpty", 0, ""},
                    FloatEscrita{"Negative", -2.5, "-250"},
                    // 0.015 * 100 is 1.4999999999999998 in binary; the decimal value rounds up.
                    FloatEscrita{"HalfCentRoundsAwayFromZero", 0.015, "002"},
                    FloatEscrita{"NegativeHalfCent", -0.015, "-002"},
                    FloatEscrita{"ThirdDecimalBelowHalf", 10.004, "1000"},
                    FloatEscrita{"Large", 1234567.891, "123456789"}),
    support::CaseName());

// The expectations show that separators and surrounding blanks are ignored and the digits are read
// as cents. So 2.590 also gives 2590 cents, or 25.90, and -5 gives -0.05.
TEST(AsFloat, ReadsWithOrWithoutSeparators) {
    for (const char* texto : {"2590", "25.90", "25,90", " 2590 ", "2.590"}) {
        EXPECT_DOUBLE_EQ(Texto(texto).AsFloat(), 25.90) << texto;
    }
    EXPECT_DOUBLE_EQ(Texto("-5").AsFloat(), -0.05);
    // Inner blanks, letters, a lone sign or exponent notation read as 0 rather than throwing.
    for (const char* texto : {"", " ", "abc", "25 90", "-", "1e5"}) {
        EXPECT_EQ(Texto(texto).AsFloat(), 0) << texto;
    }
}

// The digit count is stored as an absolute value, so -3 gives 3 places: 1234 reads as 1.234, and
// 0.5 is written as 500. INT_MIN has no positive int counterpart, and it ends at the upper bound
// of 18.
TEST(AsFloat, DecimalDigitsAreAbsoluteAndBounded) {
    TPdvInformacao info;
    info.SetFloatDecimalDigits(-3);
    EXPECT_EQ(info.FloatDecimalDigits(), 3);
    info.SetAsString("1234");
    EXPECT_DOUBLE_EQ(info.AsFloat(), 1.234);
    info.SetAsFloat(0.5);
    EXPECT_EQ(info.AsString(), "500");
    info.SetFloatDecimalDigits(std::numeric_limits<int>::min());
    EXPECT_EQ(info.FloatDecimalDigits(), 18);
}

// Values with no finite cent count in range are refused on writing rather than stored.
TEST(AsFloat, RefusesToWriteWhatIsNotAnAmount) {
    TPdvInformacao info;
    EXPECT_THROW(info.SetAsFloat(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(info.SetAsFloat(std::numeric_limits<double>::infinity()), EConvertError);
    EXPECT_THROW(info.SetAsFloat(1e300), EConvertError);
}

// Only trimmed decimal text is read. Hex, trailing letters and 99999999999, which is past the int
// range, read as 0. AsInt64 accepts that value and gives 0 only for values beyond 64 bits.
TEST(AsInteger, ReadsTrimmedDecimalOrZero) {
    EXPECT_EQ(Texto(" 42 ").AsInteger(), 42);
    EXPECT_EQ(Texto("-7").AsInteger(), -7);
    for (const char* texto : {"", " ", "4x", "0x10", "99999999999"}) {
        EXPECT_EQ(Texto(texto).AsInteger(), 0) << texto;
    }
    EXPECT_EQ(Texto("99999999999").AsInt64(), 99999999999);
    EXPECT_EQ(Texto("99999999999999999999").AsInt64(), 0);

    // Writing 0 through either integer setter leaves empty text, the same zero-means-absent rule
    // that amounts follow.
    TPdvInformacao info;
    info.SetAsInteger(0);
    EXPECT_EQ(info.AsString(), "");
    info.SetAsInteger(-12);
    EXPECT_EQ(info.AsString(), "-12");
    EXPECT_EQ(info.Tipo(), tiInteger);
    info.SetAsInt64(0);
    EXPECT_EQ(info.AsString(), "");
}

// ano 0 means the text must read as no date, which is compared against TDateTime 0.
struct DataLida {
    std::string name;
    const char* texto;
    int ano, mes, dia;  // 0 for "no date"
};

class AsDateLeitura : public testing::TestWithParam<DataLida> {};

TEST_P(AsDateLeitura, ReadsDigitsOnly) {
    const DataLida& c = GetParam();
    const tef::TDateTime esperado = c.ano == 0 ? 0 : Data(c.ano, c.mes, c.dia);
    EXPECT_EQ(Texto(c.texto).AsDate(), esperado);
}

// This is the current year with its last two digits cleared, for example 2000 for 2024. Six-digit
// dates take this century, so 311224 reads as 31/12/2024 in that case.
const int kSeculo = tef::CurrentYear() / 100 * 100;

// Non-digits are dropped before reading. Five digits mean a one-digit year, so 10015 is 10 January
// of year 5. A blank, impossible or all-zero date reads as no date rather than failing.
INSTANTIATE_TEST_SUITE_P(
    Valores, AsDateLeitura,
    testing::Values(DataLida{"EightDigits", "31122024", 2024, 12, 31},
                    DataLida{"SixDigitsTakeTheCurrentCentury", "311224", kSeculo + 24, 12, 31},
                    DataLida{"Separators", "31/12/2024", 2024, 12, 31},
                    DataLida{"FiveDigitsIsAOneDigitYear", "10015", 5, 1, 10},
                    DataLida{"Empty", "", 0, 0, 0}, DataLida{"AbsentFieldBlank", " ", 0, 0, 0},
                    DataLida{"ImpossibleDay", "31022024", 0, 0, 0},
                    DataLida{"Zeros", "00000000", 0, 0, 0}),
    support::CaseName());

// Unlike the other reads, text with fewer than five digits throws EConvertError. In a1b2 only the
// two digits count.
TEST(AsDate, FewerThanFiveDigitsCannotBeConverted) {
    for (const char* texto : {"3112", "1", "a1b2"}) {
        EXPECT_THROW(Texto(texto).AsDate(), EConvertError) << texto;
    }
}

// Dates are written DDMMYYYY, times HHMMSS, and timestamps DDMMHHMMSS with no year, and each marks
// the value as tiDateTime. 10/01/2025 09:05:07 gives 10012025, 090507 and 1001090507.
TEST(AsDateTime, WritesTheirFixedForms) {
    const tef::TDateTime quando = Data(2025, 1, 10) + Hora(9, 5, 7);
    TPdvInformacao info;
    info.SetAsDate(quando);
    EXPECT_EQ(info.AsString(), "10012025");
    info.SetAsTime(quando);
    EXPECT_EQ(info.AsString(), "090507");
    info.SetAsTimeStamp(quando);
    EXPECT_EQ(info.AsString(), "1001090507");
    EXPECT_EQ(info.Tipo(), tiDateTime);
    // A zero TDateTime written through any of the three setters leaves empty text.
    for (auto escreve : {&TPdvInformacao::SetAsDate, &TPdvInformacao::SetAsTime,
                         &TPdvInformacao::SetAsTimeStamp}) {
        (info.*escreve)(0);
        EXPECT_EQ(info.AsString(), "");
    }
    // Midnight of a real day is a time, not "no value".
    info.SetAsTime(Data(2025, 1, 10));
    EXPECT_EQ(info.AsString(), "000000");
}

// A time needs six digits after separators are dropped, and its fields must be in range. 1430 is
// too short, and 240000 and 126000 are out of range, so all of them read as 0.
TEST(AsTime, ReadsSixDigitsOrZero) {
    EXPECT_DOUBLE_EQ(Texto("14:30:15").AsTime(), Hora(14, 30, 15));
    for (const char* texto : {"", "1430", "240000", "126000", "abc"}) {
        EXPECT_EQ(Texto(texto).AsTime(), 0) << texto;
    }
}

// The text carries no year, so the current year is supplied. Ten digits read as DDMMHHMMSS, and
// six read as DDMMHH with minutes and seconds at 0. Month 13 in 3113000000 and hour 25 in
// 3112250000 make those read as 0.
TEST(AsTimeStamp, ReadsInTheCurrentYear) {
    const int ano = tef::CurrentYear();
    EXPECT_DOUBLE_EQ(Texto("3112235959").AsTimeStamp(), Data(ano, 12, 31) + Hora(23, 59, 59));
    EXPECT_DOUBLE_EQ(Texto("311208").AsTimeStamp(), Data(ano, 12, 31) + Hora(8, 0, 0));
    for (const char* texto : {"", "311", "3113000000", "3112250000"}) {
        EXPECT_EQ(Texto(texto).AsTimeStamp(), 0) << texto;
    }
}

// casas is the number of decimal places kept, and esperado is the scaled integer, for example 2590
// for 25.9 at 2 places.
struct Escala {
    std::string name;
    double valor;
    int casas;
    tef::Arredondamento modo;
    std::int64_t esperado;
};

class EscalaDecimalTest : public testing::TestWithParam<Escala> {};

TEST_P(EscalaDecimalTest, RoundsTheDecimalValue) {
    const Escala& c = GetParam();
    EXPECT_EQ(tef::EscalaDecimal(c.valor, c.casas, c.modo), c.esperado);
}

// kLonge rounds ties away from zero, and kPar rounds ties to the even neighbour.
constexpr auto kLonge = tef::Arredondamento::MeioLongeDoZero;
constexpr auto kPar = tef::Arredondamento::MeioParaPar;

// Ties are judged on the decimal value. At 2 places, 0.125 gives 13 with kLonge but 12 with kPar,
// and 0.135 gives 14 with kPar. At 0 places, 2.5 with kPar gives 2. 0.005 counts as exactly half
// and gives 1.
INSTANTIATE_TEST_SUITE_P(
    Valores, EscalaDecimalTest,
    testing::Values(
        Escala{"Exact", 25.9, 2, kLonge, 2590}, Escala{"HalfAway", 0.125, 2, kLonge, 13},
        Escala{"NegativeHalfAway", -0.125, 2, kLonge, -13},
        Escala{"HalfEvenDown", 0.125, 2, kPar, 12}, Escala{"HalfEvenUp", 0.135, 2, kPar, 14},
        Escala{"HalfEvenWhole", 2.5, 0, kPar, 2}, Escala{"BelowHalf", 0.0049, 2, kLonge, 0},
        Escala{"ExactlyHalfOfTheUnit", 0.005, 2, kLonge, 1}, Escala{"Tiny", 1e-30, 2, kLonge, 0},
        Escala{"ManyDigits", 123456789.987654321, 4, kLonge, 1234567899877}),
    support::CaseName());

// Every whole cent from -10.00 to 2000.00, divided by 100 in double, must come back as the same
// cent count. ASSERT stops at the first miss.
TEST(EmCentavos, EveryWholeCentComesBackUnchanged) {
    for (std::int64_t c = -1000; c <= 200000; ++c) {
        ASSERT_EQ(tef::EmCentavos(static_cast<double>(c) / 100.0), c);
    }
}

// 1e17 at 2 places would be 1e19, which is past the int64 maximum of about 9.22e18, so it throws.
// 9e16 gives 9e18, which fits.
TEST(EscalaDecimal, RefusesWhatDoesNotFit) {
    EXPECT_THROW(tef::EscalaDecimal(std::numeric_limits<double>::quiet_NaN(), 2, kLonge),
                 EConvertError);
    EXPECT_THROW(tef::EscalaDecimal(1e17, 2, kLonge), EConvertError);
    EXPECT_EQ(tef::EscalaDecimal(9e16, 2, kLonge), 9000000000000000000);
}

}  // namespace
