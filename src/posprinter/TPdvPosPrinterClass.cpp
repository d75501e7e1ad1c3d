/*
 * Builds the byte sequences for a plain-text receipt printer model and supplies the defaults that
 * model subclasses override. Each command builder reads two things: the model's Cmd strings, which
 * AplicarDados loads from a model data row, and the printer state reached through Estado(). When
 * no state is given, Estado() falls back to one static default state. Most virtual hooks here
 * return empty bytes or false, so a model that overrides nothing emits only line feeds and
 * whatever font and spacing commands its Cmd holds. AjustarCodBarras is static and uses no model
 * data: it reshapes a barcode's text to what its symbology accepts.
 */
#include "posprinter/TPdvPosPrinterClass.h"

#include <algorithm>
#include <cctype>

#include "posprinter/DadosModelo.h"

// A null state is replaced by the shared default; SetEstado does the same, so Estado() never
// dereferences a null FEstado.
TPdvPosPrinterClass::TPdvPosPrinterClass(const TPdvPosEstado* estado)
    : FEstado(estado != nullptr ? estado : &EstadoPadrao()) {}

// Function-local static: one default state, built on first use, is shared by every model given no
// state of its own.
const TPdvPosEstado& TPdvPosPrinterClass::EstadoPadrao() {
    static const TPdvPosEstado padrao;
    return padrao;
}

void TPdvPosPrinterClass::SetEstado(const TPdvPosEstado* estado) {
    FEstado = estado != nullptr ? estado : &EstadoPadrao();
}

// The tag must match an entry byte for byte, so "<CE>" does not match "<ce>"; a tag absent from
// the list counts as supported.
bool TPdvPosPrinterClass::SuportaTag(std::string_view tag) const {
    return std::find(TagsNaoSuportadas.begin(), TagsNaoSuportadas.end(), tag) ==
           TagsNaoSuportadas.end();
}

// Replaces the commands, name, ratios and unsupported-tag list outright; Info and the state
// pointer are left as they were.
void TPdvPosPrinterClass::AplicarDados(const posprinter::DadosModelo& dados) {
    FModeloStr = dados.Nome;
    Cmd = dados.Cmd;
    TagsNaoSuportadas = dados.TagsNaoSuportadas;
    RazaoColunaFonte = dados.RazaoColunaFonte;
}

// The base hooks do nothing: text is not touched before or after decoding, and the two translators
// report every tag as not translated by returning false.
void TPdvPosPrinterClass::AntesDecodificar(std::string&) {}
void TPdvPosPrinterClass::AdicionarBlocoResposta(const std::string&) {}
void TPdvPosPrinterClass::DepoisDecodificar(std::string&) {}
bool TPdvPosPrinterClass::TraduzirTag(const std::string&, std::string&) {
    return false;
}
bool TPdvPosPrinterClass::TraduzirTagBloco(const std::string&, const std::string&, std::string&) {
    return false;
}
// With no barcode or QR command, the code is printed as plain text.
std::string TPdvPosPrinterClass::ComandoCodBarras(const std::string&, const std::string& codigo) {
    return codigo;
}
std::string TPdvPosPrinterClass::ComandoQrCode(const std::string& codigo) {
    return codigo;
}

// Zero selects the printer's default spacing. Any other value needs the parameterised command, and
// a model without one gets no bytes. The value is clamped before it becomes a single byte, so 300
// is sent as 255 and a negative value as 0.
std::string TPdvPosPrinterClass::ComandoEspacoEntreLinhas(int espacos) {
    if (espacos == 0) {
        return Cmd.EspacoEntreLinhasPadrao;
    }
    if (Cmd.EspacoEntreLinhas.empty()) {
        return {};
    }
    return Cmd.EspacoEntreLinhas + static_cast<char>(std::clamp(espacos, 0, 255));
}

std::string TPdvPosPrinterClass::ComandoPaginaCodigo(TPdvPosPaginaCodigo) {
    return {};
}
std::string TPdvPosPrinterClass::ComandoGaveta(int) {
    return {};
}

// The builders are called virtually, so a model that overrides the spacing or code-page command
// gets its own bytes here. Spacing always comes before the code page.
std::string TPdvPosPrinterClass::ComandoInicializa() {
    return ComandoEspacoEntreLinhas(Estado().EspacoEntreLinhas) +
           ComandoPaginaCodigo(Estado().PaginaDeCodigo);
}

// Each line is a space followed by the line-feed command, so 3 gives three such pairs. Zero or a
// negative count gives an empty string.
std::string TPdvPosPrinterClass::ComandoPuloLinhas(int nLinhas) {
    std::string bytes;
    for (int i = 0; i < nLinhas; ++i) {
        bytes += ' ';
        bytes += Cmd.PuloDeLinha;
    }
    return bytes;
}

// ftFonteB switches between font B (on) and font A (off). ftNormal, and any value not listed,
// yields no bytes.
std::string TPdvPosPrinterClass::ComandoFonte(TPdvPosTipoFonte tipoFonte, bool ligar) {
    using F = TPdvPosTipoFonte;
    switch (tipoFonte) {
        case F::ftCondensado:
            return ligar ? Cmd.LigaCondensado : Cmd.DesligaCondensado;
        case F::ftExpandido:
            return ligar ? Cmd.LigaExpandido : Cmd.DesligaExpandido;
        case F::ftNegrito:
            return ligar ? Cmd.LigaNegrito : Cmd.DesligaNegrito;
        case F::ftSublinhado:
            return ligar ? Cmd.LigaSublinhado : Cmd.DesligaSublinhado;
        case F::ftInvertido:
            return ligar ? Cmd.LigaInvertido : Cmd.DesligaInvertido;
        case F::ftItalico:
            return ligar ? Cmd.LigaItalico : Cmd.DesligaItalico;
        case F::ftFonteB:
            return ligar ? Cmd.FonteB : Cmd.FonteA;
        case F::ftAlturaDupla:
            return ligar ? Cmd.LigaAlturaDupla : Cmd.DesligaAlturaDupla;
        case F::ftNormal:
            break;
    }
    return {};
}

// Page mode, cheques, status, info, CMC7, images and logos have no plain-text form and produce
// nothing here.
std::string TPdvPosPrinterClass::ComandoConfiguraModoPagina() {
    return {};
}
std::string TPdvPosPrinterClass::ComandoPosicionaModoPagina(int, int) {
    return {};
}
std::string TPdvPosPrinterClass::ComandoCarregaCheque(bool, int) {
    return {};
}
std::string TPdvPosPrinterClass::ComandoEjetarCheque() {
    return {};
}
void TPdvPosPrinterClass::Configurar() {}
void TPdvPosPrinterClass::LerStatus(TPdvPosStatus&) {}
std::string TPdvPosPrinterClass::LerInfo() {
    return {};
}
std::string TPdvPosPrinterClass::ComandoLerCMC7(int) {
    return {};
}
std::string TPdvPosPrinterClass::LeituraCheque() {
    return {};
}
std::string TPdvPosPrinterClass::ComandoImprimirImagemRasterStr(const std::string&, int, int) {
    return {};
}
std::string TPdvPosPrinterClass::ComandoLogo() {
    return {};
}
std::string TPdvPosPrinterClass::ComandoGravarLogoRasterStr(const std::string&, int, int) {
    return {};
}
std::string TPdvPosPrinterClass::ComandoApagarLogo() {
    return {};
}

namespace {

bool Digito(char c) {
    return c >= '0' && c <= '9';
}

// Keeps, in order, only the bytes the predicate accepts.
template <class Aceita>
std::string Filtrar(std::string_view codigo, Aceita aceita) {
    std::string out;
    for (char c : codigo) {
        if (aceita(c)) {
            out += c;
        }
    }
    return out;
}

// Digits only, padded on the left with zeros to `tamanho` or cut to it.
std::string DigitosFixos(std::string_view codigo, size_t tamanho) {
    // Non-digits are dropped before sizing. For example, "12-34" at size 7 becomes "0001234",
    // while 13 digits at size 12 keep the first 12.
    std::string digitos = Filtrar(codigo, Digito);
    if (digitos.size() < tamanho) {
        digitos.insert(0, tamanho - digitos.size(), '0');
    }
    return digitos.substr(0, tamanho);
}

}  // namespace

// Tags are compared exactly, so they must be lower case and include the angle brackets.
std::string TPdvPosPrinterClass::AjustarCodBarras(std::string_view tag, std::string_view codigo) {
    std::string out;
    if (tag == "<upca>") {
        // UPC-A, EAN-13 and EAN-8 get their data digits without the check digit: 11, 12 and 7
        // respectively.
        out = DigitosFixos(codigo, 11);
    } else if (tag == "<upce>" || tag == "<std>" || tag == "<code11>" || tag == "<msi>" ||
               tag == "<code128c>") {
        out = Filtrar(codigo, Digito);
    } else if (tag == "<ean13>") {
        out = DigitosFixos(codigo, 12);
    } else if (tag == "<ean8>") {
        out = DigitosFixos(codigo, 7);
    } else if (tag == "<inter>") {
        // Interleaved 2 of 5 takes digits in pairs, so an odd count gets a leading zero: "123"
        // becomes "0123".
        out = Filtrar(codigo, Digito);
        if (out.size() % 2 != 0) {
            out.insert(0, 1, '0');
        }
        if (out.size() > 254) {
            out.resize(254);  // an even count also after the cut
        }
    } else if (tag == "<code39>") {
        out = Filtrar(codigo, [](char c) {
            return Digito(c) || (c >= 'A' && c <= 'Z') ||
                   std::string_view(" $%*+-./").find(c) != std::string_view::npos;
        });
    } else if (tag == "<code93>") {
        // Code 93 keeps only 7-bit ASCII bytes, so every byte of a multi-byte UTF-8 character is
        // dropped.
        out = Filtrar(codigo, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    } else if (tag == "<codabar>") {
        out = Filtrar(codigo, [](char c) {
            return Digito(c) || (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd') ||
                   std::string_view("$+-./:").find(c) != std::string_view::npos;
        });
    } else {
        // Other tags keep the text unchanged; the 255-byte cut below applies to every case.
        out = std::string(codigo);
    }
    if (out.size() > 255) {
        out.resize(255);
    }
    return out;
}
