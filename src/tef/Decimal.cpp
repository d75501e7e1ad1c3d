/*
 * Scales a double by a power of ten into an int64, rounding halves either to even or away from
 * zero. It works from the shortest decimal text of the double, so 0.285 is handled as the digits
 * 285 and not through its binary value. EscalaDecimal returns value × 10^casas, and
 * ArredondaDecimal divides that back into a double. Non-finite values and results outside the
 * int64 range throw EConvertError.
 */
#include "tef/Decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "tef/EPdvTEF.h"

namespace tef {

namespace {

// Indexed by casas from 0 to 18; 10^18 is the largest power of ten that fits in an int64.
constexpr std::int64_t kPow10[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000,
                                   100000000000,
                                   1000000000000,
                                   10000000000000,
                                   100000000000000,
                                   1000000000000000,
                                   10000000000000000,
                                   100000000000000000,
                                   1000000000000000000};

[[noreturn]] void ForaDoIntervalo(double valor) {
    char texto[64];
    const auto r = std::to_chars(texto, texto + sizeof texto, valor);
    throw EConvertError("Valor fora do intervalo: " + std::string(texto, r.ptr));
}

}  // namespace

std::int64_t EscalaDecimal(double valor, int casas, Arredondamento modo) {
    // Out-of-range place counts are clamped rather than rejected, so -3 acts as 0.
    if (casas < 0) {
        casas = 0;
    } else if (casas > 18) {
        casas = 18;
    }
    if (!std::isfinite(valor)) {
        ForaDoIntervalo(valor);
    }
    // Returning early keeps zero, including -0.0, out of the digit parsing below.
    if (valor == 0) {
        return 0;
    }
    // Shortest round-trip form, d.ddddde[+-]x: at most 17 significant digits.
    char texto[64];
    // For example, 1234.5 is written as "1.2345e+03", which gives the digits "12345" and the
    // exponent 3.
    const auto r =
        std::to_chars(texto, texto + sizeof texto, std::fabs(valor), std::chars_format::scientific);
    const std::string_view s(texto, static_cast<size_t>(r.ptr - texto));
    const size_t e = s.find('e');
    std::string digitos;
    for (const char c : s.substr(0, e)) {
        if (c != '.') {
            digitos += c;
        }
    }
    const int expoente = std::atoi(std::string(s.substr(e + 1)).c_str());
    // valor = 0.d1d2d3... times 10^(expoente + 1); scaled, the integer part has
    // expoente + 1 + casas digits.
    const long inteiros = static_cast<long>(expoente) + 1 + casas;
    // More than 19 integer digits can never fit; 19-digit results above the int64 maximum are
    // caught after rounding.
    if (inteiros > 19) {
        ForaDoIntervalo(valor);
    }
    std::uint64_t resultado = 0;
    bool maisQueMeio = false;
    bool exatamenteMeio = false;
    // A count below zero leaves the value under half a unit, so the result is 0.
    if (inteiros <= 0) {
        // Below one unit: only 0.5 and above can round up.
        if (inteiros == 0) {
            // For 0.005 with two places the count is 0 and the first digit is '5' with nothing
            // after it: an exact half.
            const char primeiro = digitos[0];
            const bool resto = digitos.find_first_not_of('0', 1) != std::string::npos;
            maisQueMeio = primeiro > '5' || (primeiro == '5' && resto);
            exatamenteMeio = primeiro == '5' && !resto;
        }
    } else {
        const auto n = static_cast<size_t>(inteiros);
        for (size_t i = 0; i < n; ++i) {
            // Positions beyond the significant digits are filled with zeros.
            const unsigned d = i < digitos.size() ? static_cast<unsigned>(digitos[i] - '0') : 0;
            resultado = resultado * 10 + d;
        }
        if (n < digitos.size()) {
            const char primeiro = digitos[n];
            const bool resto = digitos.find_first_not_of('0', n + 1) != std::string::npos;
            maisQueMeio = primeiro > '5' || (primeiro == '5' && resto);
            exatamenteMeio = primeiro == '5' && !resto;
        }
    }
    // An exact half rounds up only away from zero, or, in any other mode, when the kept part is
    // odd: 2.5 gives 3 or 2, and 3.5 gives 4 in both modes.
    const bool sobe =
        maisQueMeio ||
        (exatamenteMeio && (modo == Arredondamento::MeioLongeDoZero || resultado % 2 == 1));
    if (sobe) {
        ++resultado;
    }
    // The check comes after the increment, because rounding up can push 19 digits past the
    // maximum.
    if (resultado > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        ForaDoIntervalo(valor);
    }
    const auto assinado = static_cast<std::int64_t>(resultado);
    // Rounding works on the magnitude, so -2.5 gives -2 or -3, mirroring the positive case.
    return valor < 0 ? -assinado : assinado;
}

double ArredondaDecimal(double valor, int casas, Arredondamento modo) {
    casas = casas < 0 ? 0 : (casas > 18 ? 18 : casas);
    // For 0.285 with two places this gives 29 / 100 away from zero and 28 / 100 to even.
    return static_cast<double>(EscalaDecimal(valor, casas, modo)) /
           static_cast<double>(kPow10[casas]);
}

}  // namespace tef
