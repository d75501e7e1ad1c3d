#include "posprinter/DadosModelo.h"

namespace posprinter {

// Every command is a std::string literal, so a NUL inside it is part of its bytes and never
// where it ends.
using namespace std::string_literals;

const DadosModelo& ModeloTexto() {
    // Plain text has no fonts: a condensed or expanded line is as wide as a normal one.
    static const DadosModelo kTexto{
        .Nome = "Texto",
        .Cmd = {},
        .TagsNaoSuportadas = {},
        .RazaoColunaFonte = {.Condensada = 1.0, .Expandida = 1.0},
    };
    return kTexto;
}

const DadosModelo& ModeloEscPosEpson() {
    static const DadosModelo kEscPosEpson{
        .Nome = "EscPosEpson",
        .Cmd =
            {
                .Zera = "\x1B\x40"s,
                .PuloDeLinha = "\x0A"s,
                .PuloDePagina = "\x0C"s,
                .EspacoEntreLinhasPadrao = "\x1B\x32"s,
                .EspacoEntreLinhas = "\x1B\x33"s,
                .FonteNormal = "\x1B\x21\x00"s,
                .FonteA = "\x1B\x4D\x00"s,
                .FonteB = "\x1B\x4D\x01"s,
                .LigaNegrito = "\x1B\x45\x01"s,
                .DesligaNegrito = "\x1B\x45\x00"s,
                .LigaExpandido = "\x1D\x21\x10"s,
                .DesligaExpandido = "\x1D\x21\x00"s,
                .LigaAlturaDupla = "\x1D\x21\x01"s,
                .DesligaAlturaDupla = "\x1D\x21\x00"s,
                .LigaSublinhado = "\x1B\x2D\x01"s,
                .DesligaSublinhado = "\x1B\x2D\x00"s,
                .LigaInvertido = "\x1D\x42\x01"s,
                .DesligaInvertido = "\x1D\x42\x00"s,
                .LigaCondensado = "\x0F"s,
                .DesligaCondensado = "\x12"s,
                .LigaItalico = ""s,
                .DesligaItalico = ""s,
                .AlinhadoEsquerda = "\x1B\x61\x00"s,
                .AlinhadoCentro = "\x1B\x61\x01"s,
                .AlinhadoDireita = "\x1B\x61\x02"s,
                .CorteTotal = "\x1D\x56\x00"s,
                .CorteParcial = "\x1D\x56\x01"s,
                .Beep = "\x1B\x28\x41\x05\x00\x61\x64\x01\x32\x32"s,
                .LigaModoPagina = "\x1B\x4C"s,
                .DesligaModoPagina = "\x1B\x53"s,
                .ImprimePagina = "\x1B\x0C"s,
            },
        .TagsNaoSuportadas = {"<msi>", "<i>", "</i>"},
        .RazaoColunaFonte = {},
    };
    return kEscPosEpson;
}

const DadosModelo& ModeloEscDiebold() {
    // ESC/POS but for the expanded font's end, italics, and the barcodes it cannot print.
    static const DadosModelo kEscDiebold = [] {
        DadosModelo diebold = ModeloEscPosEpson();
        diebold.Nome = "EscDiebold";
        diebold.Cmd.DesligaExpandido = "\x1B\x21\x00"s;
        diebold.Cmd.LigaItalico = "\x1B\x34"s;
        diebold.Cmd.DesligaItalico = "\x1B\x35"s;
        diebold.TagsNaoSuportadas = {"<msi>", "<code128c>"};
        return diebold;
    }();
    return kEscDiebold;
}

}  // namespace posprinter
