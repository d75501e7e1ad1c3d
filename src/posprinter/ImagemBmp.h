#pragma once

#include <string>
#include <string_view>

namespace posprinter {

// A black-and-white picture as printer raster: `Altura` rows of (Largura + 7) /
// 8 bytes, the leftmost pixel in the high bit, 1 for black.
struct Raster {
    int Largura = 0;
    int Altura = 0;
    std::string Dados;
};

// Pictures larger than this are refused.
inline constexpr int kMaxLarguraImagem = 4096;
inline constexpr int kMaxAlturaImagem = 8192;
inline constexpr size_t kMaxArquivoImagem = 8 << 20;

// Rows of "0" and "1" ("1" black), one row per line.
Raster RasterDeTexto(std::string_view arte);
// A monochrome BMP file's bytes; raises EPosPrinterException when they are not
// one.
Raster RasterDeBmp(std::string_view bmp);

// The "<bmp>" block's content: text art when its first ten characters are all 0
// or 1, else a Base64-encoded BMP (it may be broken over lines and blanks, which
// are passed over), else the path of a BMP file (a regular file of bounded size).
Raster RasterDoConteudo(std::string_view conteudo);

}  // namespace posprinter
