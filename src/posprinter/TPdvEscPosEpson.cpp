/*
 * Builds ESC/POS byte sequences for Epson-compatible printers from the shared state returned by
 * Estado(): barcodes, QR codes, code pages, drawer pulses, print modes, page mode, raster images
 * and stored logos. Most methods only return strings for the caller to send; LerStatus and LerInfo
 * instead ask the printer through the state's Consultar callback. Numbers are clamped to the byte
 * or two-byte field each command holds, and every logo command checks the key codes first.
 */
#include "posprinter/TPdvEscPosEpson.h"

#include <algorithm>
#include <cstdint>

#include "posprinter/DadosModelo.h"
#include "posprinter/EPosPrinterException.h"

namespace posprinter {

// Clamps to 0..65535 and emits the low byte, then the high byte: 300 gives 0x2C, 0x01; -5 gives
// two zeros; 70000 gives 0xFF, 0xFF.
std::string DoisBytes(int valor) {
    const auto v = static_cast<uint32_t>(std::clamp(valor, 0, 0xFFFF));
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

}  // namespace posprinter

using posprinter::DoisBytes;
using namespace std::string_literals;
using namespace std::string_view_literals;

TPdvEscPosEpson::TPdvEscPosEpson(const TPdvPosEstado* estado) : TPdvPosPrinterClass(estado) {
    AplicarDados(posprinter::ModeloEscPosEpson());
}

bool TPdvEscPosEpson::Simbologia(const std::string& tag, char& simbologia, std::string& prefixo) {
    // The Code 128 tags share one symbology and differ only in the set prefix; plain "<code128>"
    // gets the same prefix as "<code128b>". A tag not in the table returns false and leaves both
    // outputs untouched.
    static const struct {
        const char* tag;
        char simbologia;
        const char* prefixo;
    } tabela[] = {
        {"<upca>", 0x41, ""},       {"<upce>", 0x42, ""},       {"<ean13>", 0x43, ""},
        {"<ean8>", 0x44, ""},       {"<code39>", 0x45, ""},     {"<inter>", 0x46, ""},
        {"<codabar>", 0x47, ""},    {"<code93>", 0x48, ""},     {"<code128>", 0x49, "{B"},
        {"<code128b>", 0x49, "{B"}, {"<code128a>", 0x49, "{A"}, {"<code128c>", 0x49, "{C"},
    };
    for (const auto& linha : tabela) {
        if (tag == linha.tag) {
            simbologia = linha.simbologia;
            prefixo = linha.prefixo;
            return true;
        }
    }
    return false;
}

std::string TPdvEscPosEpson::MontarCodBarras(char simbologia, std::string dados) const {
    const TPdvPosConfigBarras& cfg = Estado().ConfigBarras;
    // Zero means unset and takes the default; other values are clamped, so 9 becomes width 4 and
    // 300 becomes height 255.
    const int largura = cfg.LarguraLinha == 0 ? 2 : std::clamp(cfg.LarguraLinha, 1, 4);
    const int altura = cfg.Altura == 0 ? 50 : std::clamp(cfg.Altura, 1, 255);
    const int texto = cfg.MostrarCodigo ? 2 : 0;
    // The length travels in one byte: a longer code is cut, never wrapped.
    if (dados.size() > 255) {
        dados.resize(255);
    }
    std::string bytes = "\x1D\x77";
    bytes += static_cast<char>(largura);
    bytes += "\x1D\x68";
    bytes += static_cast<char>(altura);
    bytes += "\x1D\x48";
    bytes += static_cast<char>(texto);
    bytes += "\x1D\x6B";
    bytes += simbologia;
    bytes += static_cast<char>(dados.size());
    bytes += dados;
    return bytes;
}

std::string TPdvEscPosEpson::ComandoCodBarras(const std::string& tag, const std::string& codigo) {
    char simbologia = 0;
    std::string prefixo;
    if (!Simbologia(tag, simbologia, prefixo)) {
        // An unknown tag yields the code itself, so it prints as text instead of a barcode.
        return codigo;
    }
    std::string dados = codigo;
    if (tag == "<code128c>") {
        std::string digitos;
        // Non-digits are dropped and an odd count gets a leading zero: "12345" becomes "012345"
        // and packs into the bytes 1, 23, 45.
        for (char c : codigo) {
            if (c >= '0' && c <= '9') {
                digitos += c;
            }
        }
        if (digitos.size() % 2 != 0) {
            digitos.insert(0, 1, '0');
        }
        dados.clear();
        for (size_t i = 0; i + 1 < digitos.size(); i += 2) {
            dados += static_cast<char>((digitos[i] - '0') * 10 + (digitos[i + 1] - '0'));
        }
    }
    // Data that already starts with '{' has chosen its own set, so no prefix is added.
    if (!prefixo.empty() && (dados.empty() || dados.front() != '{')) {
        // The set prefix counts towards the one-byte length.
        if (dados.size() > 255 - prefixo.size()) {
            // With a two-byte prefix the data is cut to 253 bytes, so the total still fits in 255.
            dados.resize(255 - prefixo.size());
        }
        dados.insert(0, prefixo);
    }
    return MontarCodBarras(simbologia, std::move(dados));
}

std::string TPdvEscPosEpson::BlocoQrCode(std::string_view cabecalho, std::string_view funcao) {
    std::string bytes(cabecalho);
    // The length counts only the function bytes, not the header.
    bytes += DoisBytes(static_cast<int>(funcao.size()));
    bytes += funcao;
    return bytes;
}

std::string TPdvEscPosEpson::DadosQrCode(const std::string& codigo) {
    // The data shares the two-byte length field with the three function bytes: a longer
    // code is cut, never wrapped.
    constexpr size_t kMaxDados = 0xFFFF - 3;
    std::string funcao("\x31\x50\x30");
    funcao.append(codigo, 0, std::min(codigo.size(), kMaxDados));
    return funcao;
}

std::string TPdvEscPosEpson::ComandoQrCode(const std::string& codigo) {
    const TPdvPosConfigQRCode cfg = posprinter::Limitado(Estado().ConfigQRCode);
    const std::string_view gs = "\x1D\x28\x6B"sv;
    std::string bytes;
    // Sent in order: type, module width, error level, the data, then the closing block, all under
    // the same header; type and error level go out as ASCII digits.
    bytes += BlocoQrCode(gs, std::string{'\x31', '\x41', static_cast<char>('0' + cfg.Tipo), '\0'});
    bytes += BlocoQrCode(gs, std::string{'\x31', '\x43', static_cast<char>(cfg.LarguraModulo)});
    bytes += BlocoQrCode(gs, std::string{'\x31', '\x45', static_cast<char>('0' + cfg.ErrorLevel)});
    bytes += BlocoQrCode(gs, DadosQrCode(codigo));
    bytes += BlocoQrCode(gs, "\x31\x51\x30");
    return bytes;
}

std::string TPdvEscPosEpson::ComandoPaginaCodigo(TPdvPosPaginaCodigo pagina) {
    int tabela = -1;
    switch (pagina) {
        case TPdvPosPaginaCodigo::pc437:
            tabela = 0;
            break;
        case TPdvPosPaginaCodigo::pc850:
            tabela = 2;
            break;
        case TPdvPosPaginaCodigo::pc852:
            tabela = 18;
            break;
        case TPdvPosPaginaCodigo::pc860:
            tabela = 3;
            break;
        case TPdvPosPaginaCodigo::pc1252:
            tabela = 16;
            break;
        case TPdvPosPaginaCodigo::pcNone:
        case TPdvPosPaginaCodigo::pcUTF8:
            // No command for these, so the printer keeps its current table.
            return {};
    }
    return std::string("\x1B\x74") + static_cast<char>(tabela);
}

std::string TPdvEscPosEpson::ComandoGaveta(int numGaveta) {
    const TPdvPosConfigGaveta& cfg = Estado().ConfigGaveta;
    std::string bytes("\x1B\x70");
    // Drawers 0 and 1 select the first pin, 2 and above the second.
    bytes += static_cast<char>(numGaveta < 2 ? 0 : 1);
    // Times outside 0..255 are clamped rather than wrapped.
    bytes += static_cast<char>(std::clamp(cfg.TempoON, 0, 255));
    bytes += static_cast<char>(std::clamp(cfg.TempoOFF, 0, 255));
    return bytes;
}

std::string TPdvEscPosEpson::ComandoFonte(TPdvPosTipoFonte tipoFonte, bool ligar) {
    using F = TPdvPosTipoFonte;
    if (tipoFonte != F::ftCondensado && tipoFonte != F::ftExpandido && tipoFonte != F::ftNegrito &&
        tipoFonte != F::ftSublinhado && tipoFonte != F::ftAlturaDupla) {
        // Inverted, italic and every other type use the base class's commands.
        return TPdvPosPrinterClass::ComandoFonte(tipoFonte, ligar);
    }
    // One command selects the whole print mode, so it is built from the state after the
    // change and re-asserts inverted and italic printing.
    TPdvPosFonteStatus fonte = Estado().FonteStatus;
    // Changes a copy; the shared state itself is left as it was.
    fonte.Mudar(tipoFonte, ligar);
    unsigned modo = 0;
    if (fonte.Contem(F::ftCondensado)) {
        modo |= 0x01;
    }
    if (fonte.Contem(F::ftNegrito)) {
        modo |= 0x08;
    }
    if (fonte.Contem(F::ftAlturaDupla)) {
        modo |= 0x10;
    }
    if (fonte.Contem(F::ftExpandido)) {
        modo |= 0x20;
    }
    if (fonte.Contem(F::ftSublinhado)) {
        modo |= 0x80;
    }
    // Bold plus underline gives 0x08 | 0x80 = 0x88.
    std::string bytes("\x1B\x21");
    bytes += static_cast<char>(modo);
    if (fonte.Contem(F::ftInvertido)) {
        bytes += Cmd.LigaInvertido;
    }
    if (fonte.Contem(F::ftItalico)) {
        bytes += Cmd.LigaItalico;
    }
    return bytes;
}

std::string TPdvEscPosEpson::ComandoConfiguraModoPagina() {
    const TPdvPosConfigModoPagina& cfg = Estado().ConfigModoPagina;
    char direcao = 0;
    // The enumerators are not in the order of the byte values, so each direction is mapped
    // explicitly.
    switch (cfg.Direcao) {
        case TPdvPosDirecao::dirEsquerdaParaDireita:
            direcao = 0;
            break;
        case TPdvPosDirecao::dirTopoParaBaixo:
            direcao = 3;
            break;
        case TPdvPosDirecao::dirDireitaParaEsquerda:
            direcao = 2;
            break;
        case TPdvPosDirecao::dirBaixoParaTopo:
            direcao = 1;
            break;
    }
    std::string bytes("\x1B\x54");
    bytes += direcao;
    bytes += ComandoEspacoEntreLinhas(cfg.EspacoEntreLinhas);
    bytes += "\x1B\x57";
    // Left, top, width and height each take two little-endian bytes, clamped to 0..65535.
    bytes += DoisBytes(cfg.Esquerda) + DoisBytes(cfg.Topo) + DoisBytes(cfg.Largura) +
             DoisBytes(cfg.Altura);
    return bytes;
}

std::string TPdvEscPosEpson::ComandoPosicionaModoPagina(int x, int y) {
    // Horizontal position first, then vertical, both clamped by DoisBytes.
    return "\x1B\x24" + DoisBytes(x) + "\x1D\x24" + DoisBytes(y);
}

void TPdvEscPosEpson::Configurar() {}

void TPdvEscPosEpson::LerStatus(TPdvPosStatus& status) {
    const auto& consultar = Estado().Consultar;
    if (!consultar) {
        return;
    }
    // Real-time status: printer (1), off-line cause (2) and paper sensor (4).
    const auto ler = [&](char n) -> int {
        const std::string resposta = consultar(std::string("\x10\x04") + n, 1);
        return resposta.empty() ? -1 : static_cast<unsigned char>(resposta[0]);
    };
    const int impressora = ler('\x01');
    // No answer to the first query marks the printer off-line and leaves every other flag as it
    // was.
    if (impressora < 0) {
        status.OffLine = true;
        return;
    }
    status.OffLine = (impressora & 0x08) != 0;
    const int causa = ler('\x02');
    // A missing answer leaves these three flags untouched.
    if (causa >= 0) {
        status.TampaAberta = (causa & 0x04) != 0;
        status.SemPapel = (causa & 0x20) != 0;
        status.Erro = (causa & 0x40) != 0;
    }
    const int papel = ler('\x04');
    // Both bits must be set; this check can only set SemPapel, never clear it.
    if (papel >= 0 && (papel & 0x60) == 0x60) {
        status.SemPapel = true;
    }
}

std::string TPdvEscPosEpson::LerInfo() {
    // Cleared first, so without Consultar the list ends up empty along with the result.
    Info.clear();
    const auto& consultar = Estado().Consultar;
    if (!consultar) {
        return {};
    }
    // Printer information: each answer is "_", the text and a NUL.
    const struct {
        const char* nome;
        char funcao;
    } itens[] = {{"Fabricante", 0x42}, {"Modelo", 0x43}, {"Firmware", 0x41}};
    std::string texto;
    for (const auto& item : itens) {
        std::string resposta = consultar(std::string("\x1D\x49") + item.funcao, 0);
        if (!resposta.empty() && resposta.front() == '_') {
            resposta.erase(0, 1);
        }
        // The text stops at the first NUL, or runs to the end when there is none.
        resposta = resposta.substr(0, resposta.find('\0'));
        Info.push_back(std::string(item.nome) + "=" + resposta);
        // The result is "Fabricante=...\nModelo=...\nFirmware=...\n", the same entries Info holds,
        // each line ending in a newline.
        texto += Info.back() + "\n";
    }
    return texto;
}

std::string TPdvEscPosEpson::ComandoImprimirImagemRasterStr(const std::string& raster, int largura,
                                                            int altura) {
    if (largura <= 0 || altura <= 0) {
        return {};
    }
    // Rounded up to whole bytes: 100 dots wide gives 13 bytes a row.
    const int bytesPorLinha = (largura + 7) / 8;
    // Both sizes travel in two bytes, so a larger image gives no command at all.
    if (bytesPorLinha > 0xFFFF || altura > 0xFFFF) {
        return {};
    }
    std::string dados = raster;
    // Short data is padded with zero bytes and long data cut, to exactly bytesPorLinha × altura
    // bytes; a 100 × 2 image takes 26.
    dados.resize(static_cast<size_t>(bytesPorLinha) * static_cast<size_t>(altura), '\0');
    // The s suffix keeps the embedded zero byte that a plain literal would end at.
    return "\x1D\x76\x30\x00"s + DoisBytes(bytesPorLinha) + DoisBytes(altura) + dados;
}

void TPdvEscPosEpson::VerificarKeyCodes() {
    const TPdvPosConfigLogo& cfg = Estado().ConfigLogo;
    const auto valido = [](int kc) { return kc >= 32 && kc <= 126; };
    // A KeyCode2 of 0 selects a single-number logo, 1..255; otherwise both codes must be printable
    // ASCII, 32..126.
    const bool ok = cfg.KeyCode2 == 0 ? (cfg.KeyCode1 >= 1 && cfg.KeyCode1 <= 255)
                                      : (valido(cfg.KeyCode1) && valido(cfg.KeyCode2));
    if (!ok) {
        throw EPosPrinterException(
            "Key Codes do Logo inválidos: KC1=" + std::to_string(cfg.KeyCode1) +
            ", KC2=" + std::to_string(cfg.KeyCode2));
    }
}

std::string TPdvEscPosEpson::ComandoLogo() {
    VerificarKeyCodes();
    const TPdvPosConfigLogo& cfg = Estado().ConfigLogo;
    // The scale factors can only be 1 or 2.
    const int fx = std::clamp(cfg.FatorX, 1, 2);
    const int fy = std::clamp(cfg.FatorY, 1, 2);
    if (cfg.KeyCode2 != 0) {
        // The two-byte count after the header equals the six bytes that follow it; the s suffix
        // keeps its zero byte.
        std::string bytes = "\x1D\x28\x4C\x06\x00\x30\x45"s;
        bytes += static_cast<char>(cfg.KeyCode1);
        bytes += static_cast<char>(cfg.KeyCode2);
        bytes += static_cast<char>(fx);
        bytes += static_cast<char>(fy);
        return bytes;
    }
    // Scale byte: bit 0 double width, bit 1 double height.
    std::string bytes("\x1C\x70");
    bytes += static_cast<char>(cfg.KeyCode1);
    // fx 2 and fy 1 give 1; both at 2 give 3.
    bytes += static_cast<char>((fx > 1 ? 1 : 0) | (fy > 1 ? 2 : 0));
    return bytes;
}

std::string TPdvEscPosEpson::ComandoGravarLogoRasterStr(const std::string& raster, int largura,
                                                        int altura) {
    // Checked before the size test, so bad key codes throw even for an empty image.
    VerificarKeyCodes();
    if (largura <= 0 || altura <= 0) {
        return {};
    }
    const TPdvPosConfigLogo& cfg = Estado().ConfigLogo;
    const int bytesPorLinha = (largura + 7) / 8;
    std::string dados = raster;
    dados.resize(static_cast<size_t>(bytesPorLinha) * static_cast<size_t>(altura), '\0');
    std::string parametros("\x30\x43\x30", 3);
    parametros += static_cast<char>(cfg.KeyCode1);
    parametros += static_cast<char>(cfg.KeyCode2);
    parametros += '\x01';  // one colour
    // Width goes in dots, not bytes; both sizes are clamped to two bytes by DoisBytes.
    parametros += DoisBytes(largura) + DoisBytes(altura);
    parametros += '\x31';
    parametros += dados;
    // A 16 × 2 image has 4 data bytes, so parametros is 15 bytes and the length goes out as 15, 0,
    // 0, 0, low byte first.
    const uint32_t tamanho = static_cast<uint32_t>(parametros.size());
    std::string bytes("\x1D\x38\x4C");
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((tamanho >> (8 * i)) & 0xFF);
    }
    return bytes + parametros;
}

std::string TPdvEscPosEpson::ComandoApagarLogo() {
    VerificarKeyCodes();
    const TPdvPosConfigLogo& cfg = Estado().ConfigLogo;
    // The count after the header equals the four bytes that follow it; the s suffix keeps its zero
    // byte.
    std::string bytes = "\x1D\x28\x4C\x04\x00\x30\x42"s;
    bytes += static_cast<char>(cfg.KeyCode1);
    // In single-number mode KeyCode2 is 0 and goes out as a zero byte.
    bytes += static_cast<char>(cfg.KeyCode2);
    return bytes;
}
