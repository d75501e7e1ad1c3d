#include "posprinter/CodigoPagina.h"

#include <iconv.h>

#include <cerrno>

#include "platform/CodePage.h"

namespace posprinter {

namespace {

// Length of the UTF-8 sequence a lead byte starts (1 for a stray byte).
size_t TamanhoSequencia(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead < 0xF0 ? 3 : 1;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

// The pages the platform does not name itself, through iconv; every character
// that does not convert becomes one "?".
std::string PorIconv(std::string_view texto, const char* destino) {
    iconv_t cd = iconv_open(destino, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return platform::Utf8ToAscii(texto);
    }
    std::string out;
    out.reserve(texto.size());
    char buffer[512];
    while (!texto.empty()) {
        char* in = const_cast<char*>(texto.data());
        size_t inLeft = texto.size();
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        const int erro = errno;
        out.append(buffer, static_cast<size_t>(o - buffer));
        texto.remove_prefix(texto.size() - inLeft);
        if (rc == static_cast<size_t>(-1) && erro != E2BIG) {
            out.push_back('?');
            const size_t pular =
                std::min(TamanhoSequencia(static_cast<unsigned char>(texto[0])), texto.size());
            texto.remove_prefix(pular);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string SemAcentos(std::string_view texto) {
    // Windows-1252 from 0xC0 to 0xFF, letter by letter without its accent.
    static constexpr std::string_view kBase =
        "AAAAAAACEEEEIIII"
        "DNOOOOOxOUUUUYTs"
        "aaaaaaaceeeeiiii"
        "dnooooo/ouuuuyty";
    std::string out = platform::Utf8ToCp1252(texto);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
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
    return 0;
}

std::string ConverterPagina(std::string_view utf8, TPdvPosPaginaCodigo pagina) {
    switch (pagina) {
        case TPdvPosPaginaCodigo::pc850:
            return platform::Utf8ToCp850(utf8);
        case TPdvPosPaginaCodigo::pc1252:
            return platform::Utf8ToCp1252(utf8);
        case TPdvPosPaginaCodigo::pc437:
            return PorIconv(utf8, "CP437");
        case TPdvPosPaginaCodigo::pc852:
            return PorIconv(utf8, "CP852");
        case TPdvPosPaginaCodigo::pc860:
            return PorIconv(utf8, "CP860");
        case TPdvPosPaginaCodigo::pcUTF8:
            return std::string(utf8);
        case TPdvPosPaginaCodigo::pcNone:
            return SemAcentos(utf8);
    }
    return std::string(utf8);
}

std::string TextoAnsi(std::string_view utf8) {
    return platform::Utf8ToCp1252(utf8);
}

}  // namespace posprinter
