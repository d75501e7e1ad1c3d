/*
 * Turns the program's UTF-8 text into the bytes a receipt printer expects for a chosen code page,
 * and gives each page its number. ConverterPagina picks a converter per page: the platform's
 * converters for the numbered pages, the text unchanged for UTF-8, and SemAcentos for pcNone.
 * SemAcentos first converts to Windows-1252 and then folds that page's upper half down to ASCII.
 */
#include "posprinter/CodigoPagina.h"

#include "platform/CodePage.h"

namespace posprinter {

namespace {

std::string SemAcentos(std::string_view texto) {
    // Windows-1252 from 0xC0 to 0xFF, letter by letter without its accent.
    static constexpr std::string_view kBase =
        "AAAAAAACEEEEIIII"
        "DNOOOOOxOUUUUYTs"
        "aaaaaaaceeeeiiii"
        "dnooooo/ouuuuyty";
    // Converting to Windows-1252 first makes each character a single byte, so the folding loop
    // below can index the table by byte value.
    std::string out = platform::Utf8ToCp1252(texto);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0xC0 to 0xFF give an index b - 0xC0 from 0 to 63, which is exactly the table's
        // four rows of 16 characters.
        if (b >= 0xC0) {
            c = kBase[b - 0xC0];
        } else if (b >= 0x80) {
            c = '?';
        }
    }
    return out;
}

}  // namespace

int NumeroPagina(TPdvPosPaginaCodigo pagina) {
    switch (pagina) {
        case TPdvPosPaginaCodigo::pc437:
            return 437;
        case TPdvPosPaginaCodigo::pc850:
            return 850;
        case TPdvPosPaginaCodigo::pc852:
            return 852;
        case TPdvPosPaginaCodigo::pc860:
            return 860;
        case TPdvPosPaginaCodigo::pcUTF8:
            return 65001;
        case TPdvPosPaginaCodigo::pc1252:
            return 1252;
        case TPdvPosPaginaCodigo::pcNone:
            break;
    }
    // pcNone and any value outside the listed enumerators both leave the switch and report 0.
    return 0;
}

std::string ConverterPagina(std::string_view utf8, TPdvPosPaginaCodigo pagina) {
    switch (pagina) {
        case TPdvPosPaginaCodigo::pc850:
            return platform::Utf8ToCp850(utf8);
        case TPdvPosPaginaCodigo::pc1252:
            return platform::Utf8ToCp1252(utf8);
        case TPdvPosPaginaCodigo::pc437:
            return platform::Utf8ToCodePage(utf8, "CP437");
        case TPdvPosPaginaCodigo::pc852:
            return platform::Utf8ToCodePage(utf8, "CP852");
        case TPdvPosPaginaCodigo::pc860:
            return platform::Utf8ToCodePage(utf8, "CP860");
        case TPdvPosPaginaCodigo::pcUTF8:
            return std::string(utf8);
        case TPdvPosPaginaCodigo::pcNone:
            return SemAcentos(utf8);
    }
    // Reached only by a value outside the enumerators; the text is then passed on as UTF-8.
    return std::string(utf8);
}

std::string TextoAnsi(std::string_view utf8) {
    return platform::Utf8ToCp1252(utf8);
}

}  // namespace posprinter
