/*
 * Converts a field's text to and from typed values. Each setter records the kind in FTipo and
 * writes empty text for zero. Each reader parses FValor afresh, so the text is the only value
 * stored. Amounts are scaled by powers of ten, and dates and times are fixed-width zero-padded
 * digits run through TDateTime's encoders. Six-digit dates and every timestamp take their year or
 * century from the clock.
 */
#include "tef/TPdvInformacao.h"

#include <cmath>
#include <cstdlib>

#include "tef/Decimal.h"
#include "tef/EPdvTEF.h"

namespace tef {

std::string SoDigitos(std::string_view texto) {
    std::string digitos;
    for (const char c : texto) {
        if (c >= '0' && c <= '9') {
            digitos += c;
        }
    }
    return digitos;
}

}  // namespace tef

namespace {

// Indexed by FFloatDecimalDigits, which SetFloatDecimalDigits keeps within 0..18.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// The last two decimal digits of n, zero-padded: 7 gives "07" and 2024 gives "24".
std::string Dois(int n) {
    return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

std::string Quatro(int n) {
    std::string s = std::to_string(n);
    return s.size() < 4 ? std::string(4 - s.size(), '0') + s : s;
}

// Returns -1 when the part starts past the end, which every date and time check rejects; a part
// cut short by the end reads fewer digits.
int Numero(const std::string& digitos, size_t inicio, size_t tamanho) {
    if (inicio >= digitos.size()) {
        return -1;
    }
    return std::atoi(digitos.substr(inicio, tamanho).c_str());
}

}  // namespace

void TPdvInformacao::SetFloatDecimalDigits(int digitos) {
    // Not long: 32 bits on Windows, where the absolute value of INT_MIN overflows it.
    const long long absoluto = std::llabs(static_cast<long long>(digitos));
    FFloatDecimalDigits = absoluto > 18 ? 18 : static_cast<int>(absoluto);
}

void TPdvInformacao::SetAsString(std::string valor) {
    FValor = std::move(valor);
    FTipo = tiString;
}

int TPdvInformacao::AsInteger() const {
    return core::ParseInteger<int>(core::TrimControls(FValor)).value_or(0);
}

void TPdvInformacao::SetAsInteger(int valor) {
    FValor = valor == 0 ? std::string() : std::to_string(valor);
    FTipo = tiInteger;
}

std::int64_t TPdvInformacao::AsInt64() const {
    return core::ParseInteger<std::int64_t>(core::TrimControls(FValor)).value_or(0);
}

void TPdvInformacao::SetAsInt64(std::int64_t valor) {
    FValor = valor == 0 ? std::string() : std::to_string(valor);
    FTipo = tiInt64;
}

double TPdvInformacao::AsFloat() const {
    std::string texto;
    for (const char c : tef::Trim(FValor)) {
        if (c != ',' && c != '.') {
            texto += c;
        }
    }
    // A lone sign reads as 0, and so does any character other than a digit that is left after the
    // separators are dropped.
    size_t i = texto.empty() || (texto[0] != '-' && texto[0] != '+') ? 0 : 1;
    if (i == texto.size()) {
        return 0;
    }
    for (; i < texto.size(); ++i) {
        if (texto[i] < '0' || texto[i] > '9') {
            return 0;
        }
    }
    // "1.5" becomes "15", which with two decimals is 0.15: separators are dropped, not read as a
    // decimal point.
    const double valor = std::strtod(texto.c_str(), nullptr) / kPow10[FFloatDecimalDigits];
    return std::isfinite(valor) ? valor : 0;
}

void TPdvInformacao::SetAsFloat(double valor) {
    // Scaling runs before FTipo or FValor change, so if it throws, the field keeps its previous
    // text and kind.
    const std::int64_t escalado =
        tef::EscalaDecimal(valor, FFloatDecimalDigits, tef::Arredondamento::MeioLongeDoZero);
    FTipo = tiFloat;
    if (valor == 0) {
        FValor.clear();
        return;
    }
    // Negated in unsigned arithmetic, so even the smallest int64 yields its digits.
    std::string digitos = std::to_string(escalado < 0 ? -static_cast<std::uint64_t>(escalado)
                                                      : static_cast<std::uint64_t>(escalado));
    // Padded to three digits, so 0.05 at two decimals, scaled to 5, is written as "005".
    if (digitos.size() < 3) {
        digitos.insert(0, 3 - digitos.size(), '0');
    }
    FValor = escalado < 0 ? "-" + digitos : digitos;
}

tef::TDateTime TPdvInformacao::AsDate() const {
    std::string digitos = tef::SoDigitos(FValor);
    if (digitos.empty()) {
        return 0;
    }
    if (digitos.size() < 5) {
        throw EConvertError("\"" + FValor + "\" não é uma data válida");
    }
    if (digitos.size() == 6) {
        // The current year's first two digits go in before the two-digit year, turning DDMMYY into
        // DDMMYYYY.
        digitos.insert(4, Quatro(tef::CurrentYear()).substr(0, 2));
    }
    tef::TDateTime data = 0;
    // Day, month and year come from fixed positions; an impossible date reads as 0 instead of
    // throwing.
    if (!tef::TryEncodeDate(Numero(digitos, 4, 4), Numero(digitos, 2, 2), Numero(digitos, 0, 2),
                            data)) {
        return 0;
    }
    return data;
}

void TPdvInformacao::SetAsDate(tef::TDateTime valor) {
    FTipo = tiDate;
    if (valor == 0) {
        FValor.clear();
        return;
    }
    const tef::DataDecodificada d = tef::DecodeDate(valor);
    FValor = Dois(d.Dia) + Dois(d.Mes) + Quatro(d.Ano);
}

tef::TDateTime TPdvInformacao::AsTime() const {
    const std::string digitos = tef::SoDigitos(FValor);
    tef::TDateTime hora = 0;
    if (digitos.size() < 6 || !tef::TryEncodeTime(Numero(digitos, 0, 2), Numero(digitos, 2, 2),
                                                  Numero(digitos, 4, 2), 0, hora)) {
        return 0;
    }
    return hora;
}

void TPdvInformacao::SetAsTime(tef::TDateTime valor) {
    FTipo = tiTime;
    if (valor == 0) {
        FValor.clear();
        return;
    }
    const tef::HoraDecodificada h = tef::DecodeTime(valor);
    FValor = Dois(h.Hora) + Dois(h.Minuto) + Dois(h.Segundo);
}

tef::TDateTime TPdvInformacao::AsTimeStamp() const {
    const std::string digitos = tef::SoDigitos(FValor);
    if (digitos.size() < 4) {
        return 0;
    }
    // Missing time digits come back from Numero as -1 and count here as 0, so a bare DDMM gives
    // midnight.
    const auto parte = [&](size_t inicio) {
        const int n = Numero(digitos, inicio, 2);
        return n < 0 ? 0 : n;
    };
    tef::TDateTime data = 0;
    tef::TDateTime hora = 0;
    // The year always comes from the clock, since the text carries none.
    if (!tef::TryEncodeDate(tef::CurrentYear(), Numero(digitos, 2, 2), Numero(digitos, 0, 2),
                            data) ||
        !tef::TryEncodeTime(parte(4), parte(6), parte(8), 0, hora)) {
        return 0;
    }
    return data + hora;
}

void TPdvInformacao::SetAsTimeStamp(tef::TDateTime valor) {
    FTipo = tiDateTime;
    if (valor == 0) {
        FValor.clear();
        return;
    }
    const tef::DataDecodificada d = tef::DecodeDate(valor);
    const tef::HoraDecodificada h = tef::DecodeTime(valor);
    // No year is written, so reading this back with AsTimeStamp puts it in the current year.
    FValor = Dois(d.Dia) + Dois(d.Mes) + Dois(h.Hora) + Dois(h.Minuto) + Dois(h.Segundo);
}
