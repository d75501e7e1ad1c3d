/*
 * Turns the content of a "<bmp>" block into a 1-bit raster. RasterDoConteudo tries three readings
 * in a fixed order: 0/1 text art, a Base64 BMP, then a BMP file path. Every reading sizes its
 * raster with Dimensionar, which bounds the size and zero-fills, and sets dark pixels with Pintar.
 * The BMP reader takes little-endian header fields through U16/U32. It checks each offset against
 * the buffer before reading rows, and uses the two-entry palette to decide which bit value is
 * black.
 */
#include "posprinter/ImagemBmp.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/AsciiText.h"
#include "core/Base64.h"
#include "posprinter/EPosPrinterException.h"
#include "posprinter/TPdvTag.h"

namespace posprinter {

namespace {

// Sets pixel (x, y): row y starts at y * bytesPorLinha, the pixel is in byte x / 8 under mask 0x80
// >> (x % 8). For example, with Largura 10 (2 bytes per row), pixel (9, 1) is byte 3, mask 0x40.
// The caller must keep x and y inside the raster; nothing is checked here.
void Pintar(Raster& r, int x, int y) {
    const int bytesPorLinha = (r.Largura + 7) / 8;
    r.Dados[static_cast<size_t>(y) * bytesPorLinha + x / 8] |= static_cast<char>(0x80 >> (x % 8));
}

void Dimensionar(Raster& r, int largura, int altura) {
    // Runs before any allocation. Empty art, an empty image, a negative BMP width and anything
    // above the limits all raise here.
    if (largura <= 0 || altura <= 0 || largura > kMaxLarguraImagem || altura > kMaxAlturaImagem) {
        throw EPosPrinterException("Imagem BMP com tamanho inválido: " + std::to_string(largura) +
                                   "x" + std::to_string(altura));
    }
    r.Largura = largura;
    r.Altura = altura;
    // Rows of (largura + 7) / 8 bytes, all zero, so every pixel starts white.
    r.Dados.assign(static_cast<size_t>((largura + 7) / 8) * altura, '\0');
}

// Little-endian; the caller must have checked that pos + 3 lies inside the buffer.
uint32_t U32(std::string_view b, size_t pos) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[pos])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[pos + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[pos + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[pos + 3])) << 24;
}

uint16_t U16(std::string_view b, size_t pos) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[pos]) |
                                 static_cast<unsigned char>(b[pos + 1]) << 8);
}

}  // namespace

// Control characters are trimmed from each line and blank lines are dropped. The raster is as wide
// as the longest line, so shorter lines end in white. Any character other than '1' is white.
Raster RasterDeTexto(std::string_view arte) {
    std::vector<std::string_view> linhas;
    size_t largura = 0;
    while (!arte.empty()) {
        const size_t fim = arte.find_first_of("\r\n");
        std::string_view linha = core::TrimControls(arte.substr(0, fim));
        if (!linha.empty()) {
            linhas.push_back(linha);
            largura = std::max(largura, linha.size());
        }
        // With no line break left, the rest is consumed and the loop ends. A "\r\n" pair leaves an
        // empty line between its two characters, which the blank-line test drops.
        arte.remove_prefix(fim == std::string_view::npos ? arte.size() : fim + 1);
    }
    Raster r;
    // Clamping to the limit plus one keeps the size_t-to-int cast from wrapping, while art that is
    // too big still exceeds the limit and raises in Dimensionar.
    Dimensionar(r, static_cast<int>(std::min<size_t>(largura, kMaxLarguraImagem + 1)),
                static_cast<int>(std::min<size_t>(linhas.size(), kMaxAlturaImagem + 1)));
    for (size_t y = 0; y < linhas.size(); ++y) {
        for (size_t x = 0; x < linhas[y].size(); ++x) {
            if (linhas[y][x] == '1') {
                Pintar(r, static_cast<int>(x), static_cast<int>(y));
            }
        }
    }
    return r;
}

Raster RasterDeBmp(std::string_view b) {
    const auto invalida = [](const std::string& motivo) {
        return EPosPrinterException("Imagem BMP inválida: " + motivo);
    };
    // Needs at least the 14-byte file header and a 40-byte info header, starting with the "BM"
    // signature.
    if (b.size() < 14 + 40 || b[0] != 'B' || b[1] != 'M') {
        throw invalida("não é um arquivo BMP");
    }
    // Offset 10 holds where the pixel rows start; offset 14 holds the size of the info header.
    const uint32_t dadosEm = U32(b, 10);
    const uint32_t cabecalho = U32(b, 14);
    // The info header plus two 4-byte palette entries must fit inside the buffer; the 64-bit sum
    // cannot wrap for a huge header size.
    if (cabecalho < 40 || 14 + static_cast<uint64_t>(cabecalho) + 8 > b.size()) {
        throw invalida("cabeçalho desconhecido");
    }
    // Width, height, bits per pixel and compression sit at offsets 18, 22, 28 and 30 of the
    // standard info header.
    const auto largura = static_cast<int32_t>(U32(b, 18));
    const auto alturaBruta = static_cast<int32_t>(U32(b, 22));
    const uint16_t bits = U16(b, 28);
    const uint32_t compressao = U32(b, 30);
    if (bits != 1 || compressao != 0) {
        throw invalida("só imagens monocromáticas sem compressão");
    }
    // INT32_MIN has no positive counterpart in int32_t, so negating it below would overflow.
    if (alturaBruta == INT32_MIN) {
        throw invalida("altura");
    }
    // A negative height means the rows are stored top-down. Otherwise the last stored row is the
    // top one, hence altura - 1 - y below.
    const bool deCimaParaBaixo = alturaBruta < 0;
    const int altura = deCimaParaBaixo ? -alturaBruta : alturaBruta;
    Raster r;
    Dimensionar(r, largura, altura);
    // The palette says which of the two indices is dark.
    const size_t paleta = 14 + cabecalho;
    // Adds a palette entry's first three bytes. The entry is dark when the sum is under 384, an
    // average below 128: (0,0,0) gives 0 and is dark, (255,255,255) gives 765 and is light. If
    // both entries are dark or both light, the picture comes out all black or all white.
    const auto escuro = [&](size_t i) {
        const size_t p = paleta + 4 * i;
        const int luz = static_cast<unsigned char>(b[p]) + static_cast<unsigned char>(b[p + 1]) +
                        static_cast<unsigned char>(b[p + 2]);
        return luz < 3 * 128;
    };
    const bool zeroEscuro = escuro(0);
    const bool umEscuro = escuro(1);
    // BMP rows are padded to 4 bytes: width 10 gives (10 + 31) / 32 * 4 = 4 bytes per row.
    const size_t bytesPorLinha = ((static_cast<size_t>(largura) + 31) / 32) * 4;
    // The subtraction happens only after checking that dadosEm fits, and dividing instead of
    // multiplying avoids overflow. For example, 1000 bytes with data at 62 and 4-byte rows hold at
    // most 234 rows.
    if (dadosEm > b.size() || (b.size() - dadosEm) / bytesPorLinha < static_cast<size_t>(altura)) {
        throw invalida("dados incompletos");
    }
    for (int y = 0; y < altura; ++y) {
        const size_t linha =
            dadosEm + bytesPorLinha * static_cast<size_t>(deCimaParaBaixo ? y : altura - 1 - y);
        for (int x = 0; x < largura; ++x) {
            // The leftmost pixel is the high bit of each byte, the same order Raster uses.
            const bool bit = (static_cast<unsigned char>(b[linha + x / 8]) >> (7 - x % 8)) & 1;
            if (bit ? umEscuro : zeroEscuro) {
                Pintar(r, x, y);
            }
        }
    }
    return r;
}

namespace {

// The Base64 text of a "<bmp>" block without the line breaks and blanks it may be broken by.
std::string SemQuebras(std::string_view texto) {
    // Only CR, LF, space and tab are removed; any other stray character makes the Base64 decoding
    // fail.
    std::string limpo;
    for (char c : texto) {
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') {
            limpo += c;
        }
    }
    return limpo;
}

}  // namespace

// Content of fewer than ten characters is never taken as art, even when it holds only 0 and 1; it
// goes on to the Base64 and path tests.
Raster RasterDoConteudo(std::string_view conteudo) {
    conteudo = core::TrimControls(conteudo);
    if (conteudo.size() >= 10 &&
        conteudo.substr(0, 10).find_first_not_of("01") == std::string_view::npos) {
        return RasterDeTexto(conteudo);
    }
    // The decoding must succeed and yield the "BM" signature. Otherwise the text is taken as a
    // file path, so a corrupt Base64 block is reported as a file not found.
    if (const auto bytes = core::DecodeBase64(SemQuebras(conteudo));
        bytes && bytes->starts_with("BM")) {
        return RasterDeBmp(*bytes);
    }
    const std::string caminho(conteudo);
    std::error_code erro;
    // A missing path, a directory or a filesystem error all give the same message; the error code
    // keeps is_regular_file from raising.
    if (!std::filesystem::is_regular_file(caminho, erro)) {
        throw EPosPrinterException("Arquivo: " + caminho + " não encontrado");
    }
    // Read at most the limit, whatever size the file claims (files of /proc claim none).
    std::ifstream in(caminho, std::ios::binary);
    // Reading into a buffer one byte over the limit shows whether the file is larger than allowed,
    // whatever size it reports. A file that cannot be read yields 0 bytes, which RasterDeBmp
    // rejects as not a BMP.
    std::string arquivo(kMaxArquivoImagem + 1, '\0');
    in.read(arquivo.data(), static_cast<std::streamsize>(arquivo.size()));
    arquivo.resize(static_cast<size_t>(in.gcount()));
    if (arquivo.size() > kMaxArquivoImagem) {
        throw EPosPrinterException("Imagem BMP grande demais: " + caminho);
    }
    return RasterDeBmp(arquivo);
}

}  // namespace posprinter
