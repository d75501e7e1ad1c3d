/*
 * Implements the shared service helpers. GetConnection builds a Connection on kConnectionDefName,
 * and GetId reads a single value from sp_get_sequence, turning every failure into -1. normalize
 * chains RemoveAcentos, RemoveCaracter and an ASCII filter, in that order. The text helpers walk
 * UTF-8 with Utf8Characters, so multi-byte characters are compared and copied whole, while stray
 * bytes pass through one at a time.
 */
#include "store/TServiceBase.h"

#include <string_view>

#include "core/AsciiText.h"
#include "core/RequestLog.h"
#include "store/ConnectionDefinition.h"
#include "store/SqlLiteral.h"
#include "store/Utf8Characters.h"

namespace {

// Base letters of U+00C0 to U+00FF, in order; '.' keeps the character as it is.
constexpr std::string_view kBaseLetters =
    "AAAAA..CEEEEIIII.NOOOOO..UUUUY..aaaaa..ceeeeiiii.nooooo..uuuuy..";

// The characters normalize removes before it keeps only blanks, digits and letters.
constexpr std::string_view kRemovedByNormalize = "'/\\{}[]\u00B4`^~<>";

// Only these bytes survive normalize; every byte of a multi-byte character is 0x80 or above and
// fails every range here.
bool KeptByNormalize(char c) {
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::unique_ptr<store::Connection> TServiceBase::GetConnection() {
    return std::make_unique<store::Connection>(store::kConnectionDefName);
}

int TServiceBase::GetId(store::Connection& con, const std::string& Tabela) {
    try {
        const std::optional<std::string> value = con.ExecSQLScalar(
            "select sequence_id from sp_get_sequence(" + store::QuotedStr(Tabela) + ",1)");
        // An empty result from the procedure gives the same -1 as any error.
        if (!value) {
            return -1;
        }
        // A value that is not an integer, such as "abc", also gives -1.
        return core::ParseInteger<int>(*value).value_or(-1);
    } catch (const std::exception& e) {
        core::RequestLog::Error("TServiceBase.GetId(" + Tabela + "): " + e.what());
        return -1;
    }
}

std::string TServiceBase::normalize(const std::string& s) {
    // Accents are removed first so that an accented letter becomes its base letter and passes the
    // filter below; the filter alone would drop both of its bytes.
    const std::string cleaned = RemoveCaracter(RemoveAcentos(s), std::string(kRemovedByNormalize));
    std::string result;
    for (const char c : cleaned) {
        // Bytes of multi-byte characters are never ASCII, so they all go.
        if (KeptByNormalize(c)) {
            result += c;
        }
    }
    return result;
}

std::string TServiceBase::RemoveCaracter(const std::string& pPalavra,
                                         const std::string& pCaracteres) {
    std::string result;
    result.reserve(pPalavra.size());
    store::Utf8Characters characters(pPalavra);
    std::string_view character;
    while (characters.Next(character)) {
        bool listed = false;
        // The removal list is walked again from its start for each character, and whole byte
        // sequences are compared, so a listed "´" matches only that two-byte character.
        store::Utf8Characters removed(pCaracteres);
        std::string_view candidate;
        while (!listed && removed.Next(candidate)) {
            listed = candidate == character;
        }
        if (!listed) {
            result += character;
        }
    }
    return result;
}

std::string TServiceBase::RemoveAcentos(const std::string& Palavra) {
    std::string result;
    result.reserve(Palavra.size());
    store::Utf8Characters characters(Palavra);
    std::string_view character;
    while (characters.Next(character)) {
        // U+00C0 to U+00FF are the two bytes C3 80 to C3 BF.
        if (character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC3) {
            // Utf8Characters accepts only 80 to BF after a C3 lead byte, so the index runs from 0
            // to 63, within the 64-entry table; for example, C3 87 reads entry 7.
            const char base = kBaseLetters[static_cast<unsigned char>(character[1]) - 0x80];
            if (base != '.') {
                result += base;
                continue;
            }
        }
        // Characters with a '.' entry, and every other character, are copied as their original
        // bytes.
        result += character;
    }
    return result;
}
