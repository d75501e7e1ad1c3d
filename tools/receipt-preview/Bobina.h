#pragma once

#include <QImage>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

// What an ESC/POS byte stream puts on the paper roll, read the way a receipt printer with
// 48 columns of 12 dots (72 mm at 203 dpi) would: lines of characters with their print
// modes (a line wider than the paper goes on in the next), pictures (QR codes, raster
// images), barcodes (their text only when GS H asks for it; blanks before one on its line
// move it right), notes for what does not print (drawer, beep, stored logo) and cuts.
namespace preview {

struct Estilo {
    bool negrito = false;
    bool sublinhado = false;
    bool invertido = false;
    bool italico = false;
    bool condensado = false;
    bool larguraDupla = false;
    bool alturaDupla = false;
};

enum class Alinhamento { Esquerda, Centro, Direita };

struct Celula {
    QChar caractere;
    Estilo estilo;
};

struct Elemento {
    enum class Tipo { Linha, Imagem, CodigoBarras, Nota, Corte } tipo = Tipo::Linha;
    Alinhamento alinhamento = Alinhamento::Esquerda;
    std::vector<Celula> celulas;  // Linha
    QImage imagem;                // Imagem: one pixel per printer dot
    QString texto;                // CodigoBarras (its text), Nota
    bool mostrarTexto = false;    // CodigoBarras: its text is printed with it (GS H)
    int recuo = 0;                // CodigoBarras: dots of blanks before it on its line
    QString simbologia;           // CodigoBarras
    int altura = 0;               // CodigoBarras: bar height in dots
    int modulo = 2;               // CodigoBarras: bar width in dots
};

// Reads the bytes sent to the printer (characters in code page 850).
std::vector<Elemento> Ler(std::string_view bytes);

// Draws the roll: 576 dots of paper width and a margin on each side.
QImage Desenhar(const std::vector<Elemento>& elementos);

}  // namespace preview
