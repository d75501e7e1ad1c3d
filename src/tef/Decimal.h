#pragma once

#include <cstdint>

// Exact decimal rounding of amounts held as doubles. A double such as 25.9 is really
// 25.89999999999999857891452847979962825775146484375; multiplying it by 100 and rounding works
// for that one, but not for every amount with more than two decimals (0.015 * 100 is
// 1.4999999999999998). These functions work on the shortest decimal text that reads back as the
// same double ("25.9", "0.015"), so the value is rounded as the person who typed it meant it.
namespace tef {

enum class Arredondamento {
    MeioLongeDoZero,  // 0.125 -> 0.13, -0.125 -> -0.13
    MeioParaPar,      // 0.125 -> 0.12, 0.135 -> 0.14
};

// `valor` times 10 to the power `casas` (0..18), rounded to a whole number. Throws
// EConvertError for NaN, an infinity or a result outside the 64-bit range.
std::int64_t EscalaDecimal(double valor, int casas, Arredondamento modo);

// `valor` rounded to `casas` decimals: EscalaDecimal divided back (the nearest double to it).
double ArredondaDecimal(double valor, int casas, Arredondamento modo);

// An amount in whole cents, halves away from zero: the one conversion that both checks an amount
// and writes it into a request, so that what is checked is what is sent. EmCentavos(c / 100.0)
// gives back c for every whole number of cents c.
inline std::int64_t EmCentavos(double valor) {
    return EscalaDecimal(valor, 2, Arredondamento::MeioLongeDoZero);
}

// Whether `valor` is an amount EmCentavos takes: finite, and under ten trillion in either
// direction (so that its cents are exact in a double).
inline bool CabeEmCentavos(double valor) {
    return valor == valor && valor < 1e13 && valor > -1e13;
}

}  // namespace tef
