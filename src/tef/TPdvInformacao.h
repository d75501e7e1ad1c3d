#pragma once

#include <cstdint>
#include <string>

#include "core/AsciiText.h"
#include "tef/TDateTime.h"

// The kind of value last stored in a TPdvInformacao.
enum TPdvInformacaoTipo {
    tiString,
    tiAnsiString,
    tiBoolean,
    tiInteger,
    tiInt64,
    tiFloat,
    tiDate,
    tiTime,
    tiDateTime
};

// One field value of a TEF exchange file, as text, with the typed readings and writings of the
// field encodings. Writing a typed zero gives the empty text (the field is then left out);
// reading a text that is not a number gives 0, an impossible date or time gives 0.
class TPdvInformacao {
  public:
    std::string Nome;  // free label; the TEF records do not use it

    TPdvInformacaoTipo Tipo() const { return FTipo; }

    // Implied decimals of AsFloat (2 at creation). Assigning stores the absolute value, at most
    // 18 (a 64-bit amount holds no more).
    int FloatDecimalDigits() const { return FFloatDecimalDigits; }
    void SetFloatDecimalDigits(int digitos);

    const std::string& AsString() const { return FValor; }
    void SetAsString(std::string valor);

    // The trimmed text as a decimal integer; 0 when it is not one or does not fit.
    int AsInteger() const;
    void SetAsInteger(int valor);
    std::int64_t AsInt64() const;
    void SetAsInt64(std::int64_t valor);

    // Read: "," and "." dropped, the digits divided by 10^FloatDecimalDigits ("2590", "25.90"
    // and "25,90" are all 25.9). Written: the value times 10^FloatDecimalDigits, rounded once
    // on its decimal form with halves away from zero, at least three digits ("005" for 0.05).
    // Throws EConvertError when writing a value that is not finite or does not fit 64 bits.
    double AsFloat() const;
    void SetAsFloat(double valor);

    // DDMMYYYY. Reading keeps only the digits; six digits are DDMMYY in the current century; no
    // digits read as 0; one to four digits cannot be converted and throw EConvertError.
    tef::TDateTime AsDate() const;
    void SetAsDate(tef::TDateTime valor);

    // HHNNSS; fewer than six digits, or an impossible time, read as 0.
    tef::TDateTime AsTime() const;
    void SetAsTime(tef::TDateTime valor);

    // DDMMHHNNSS in the current year; missing time digits count as 0.
    tef::TDateTime AsTimeStamp() const;
    void SetAsTimeStamp(tef::TDateTime valor);

  private:
    std::string FValor;
    TPdvInformacaoTipo FTipo = tiString;
    int FFloatDecimalDigits = 2;
};

namespace tef {

// Text without its leading and trailing characters up to the blank (control characters too).
inline std::string Trim(std::string_view texto) {
    return std::string(core::TrimControls(texto));
}
// Only the ASCII digits of `texto`.
std::string SoDigitos(std::string_view texto);

}  // namespace tef
