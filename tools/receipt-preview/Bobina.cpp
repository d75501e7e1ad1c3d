/*
 * Turns a stream of receipt-printer bytes in the ESC/POS style into a list of Elemento values,
 * then paints that list as an image of the paper roll. Leitor walks the bytes once. It keeps the
 * current style, alignment, barcode and QR settings and gathers characters into a line of Celula
 * until a feed, an overflow or a block element closes the line. Images, barcodes, notes and cuts
 * are appended as separate elements, each after any pending line has been flushed. Desenhar sums
 * AlturaElemento to size the canvas, then draws each element from top to bottom, using Inicio to
 * place it by alignment on a 576-dot paper inside the margins.
 */
#include "Bobina.h"

#include <qrencode.h>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <iconv.h>

#include <algorithm>
#include <array>

namespace preview {

namespace {

constexpr int kColunas = 48;
constexpr int kLarguraCelula = 12;     // dots of a character in font A
constexpr int kLarguraCondensada = 9;  // font B, 64 columns
// Height of a normal cell in dots; double height doubles it, and kEntrelinha is added below each
// line.
constexpr int kAlturaCelula = 24;
constexpr int kEntrelinha = 6;
constexpr int kPapel = kColunas * kLarguraCelula;  // 576 dots
// Margin on every side of the final image, in the same units as the dots, one dot per pixel.
constexpr int kMargem = 24;

// Code page 850 as Unicode, built once through iconv.
const std::array<QChar, 256>& Cp850() {
    // Filled on the first call only. Bytes below 0x20, and every byte when iconv cannot open CP850
    // or fails a conversion, map to a middle dot.
    static const std::array<QChar, 256> tabela = [] {
        std::array<QChar, 256> t{};
        iconv_t cd = iconv_open("UTF-16LE", "CP850");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[4] = {};
            char* pin = &in;
            char* pout = out;
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            if (b >= 0x20 && cd != reinterpret_cast<iconv_t>(-1) &&
                iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1)) {
                // Only the first UTF-16 code unit is kept, assembled little-endian from out[0] and
                // out[1].
                t[b] = QChar(static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                   static_cast<unsigned char>(out[1]) << 8));
            } else {
                t[b] = QChar(u'\u00B7');
            }
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd);
        }
        return t;
    }();
    return tabela;
}

QString NomeSimbologia(int m) {
    static const char* const nomes[] = {"UPC-A", "UPC-E",   "EAN-13",  "EAN-8",   "CODE 39",
                                        "ITF",   "CODABAR", "CODE 93", "CODE 128"};
    // Both numbering ranges share one table: m from 0 to 8 and from 65 to 73 pick the same entry,
    // e.g. m 67 gives i 2, "EAN-13"; any other value gets the generic name.
    const int i = m >= 65 ? m - 65 : m;
    return i >= 0 && i < 9 ? QString(nomes[i]) : QString("BARRAS");
}

int LarguraCelula(const Estilo& e) {
    // Dots per cell: 12 normal, 9 condensed, doubled for double width, e.g. condensed double width
    // is 18.
    return (e.condensado ? kLarguraCondensada : kLarguraCelula) * (e.larguraDupla ? 2 : 1);
}

int Largura(const std::vector<Celula>& celulas) {
    int largura = 0;
    for (const auto& c : celulas) {
        largura += LarguraCelula(c.estilo);
    }
    return largura;
}

class Leitor {
  public:
    explicit Leitor(std::string_view b) : b_(b) {}

    // One forward pass; every read goes through Byte, which returns 0 past the end, so a truncated
    // command reads zeros instead of running past the buffer.
    std::vector<Elemento> Ler() {
        while (p_ < b_.size()) {
            const auto c = Byte(p_++);
            switch (c) {
                // Line feed and form feed close the line even when it is empty, so blank lines
                // keep their height.
                case 0x0A:
                    FecharLinha(true);
                    break;
                case 0x0C:
                    FecharLinha(true);
                    break;
                case 0x0D:
                    break;
                case 0x09:
                    // Pads with spaces to the next multiple of 8 cells and always adds at least
                    // one, e.g. from 3 cells it adds 5, and from 8 cells it adds 8.
                    do {
                        Caractere(' ');
                    } while (linha_.size() % 8 != 0);
                    break;
                case 0x0F:
                    estilo_.condensado = true;
                    break;
                case 0x12:
                    estilo_.condensado = false;
                    break;
                case 0x1B:
                    Esc();
                    break;
                case 0x1D:
                    Gs();
                    break;
                case 0x1C:  // FS p n m: stored logo
                    // Pular(1) consumes the 'p'; n is then read with Byte before Pular(2) skips n
                    // and m.
                    if (Pular(1) == 'p') {
                        Nota(QString("[logotipo %1]").arg(Byte(p_)));
                        Pular(2);
                    }
                    break;
                case 0x10:  // DLE EOT n: status query
                    Pular(2);
                    break;
                default:
                    // Other control bytes below 0x20 are dropped.
                    if (c >= 0x20) {
                        Caractere(c);
                    }
                    break;
            }
        }
        // A trailing line is flushed only if it holds characters, so text with no final line feed
        // still appears.
        FecharLinha(false);
        return std::move(elementos_);
    }

  private:
    unsigned Byte(size_t i) const { return i < b_.size() ? static_cast<unsigned char>(b_[i]) : 0; }
    // Skips `n` bytes and returns the first of them.
    unsigned Pular(size_t n) {
        const unsigned primeiro = Byte(p_);
        // Clamped so p_ never passes the end, even when a corrupt length asks for a huge skip.
        p_ = std::min(b_.size(), p_ + n);
        return primeiro;
    }
    // The pL pH length and the bytes it covers.
    std::string_view Bloco() {
        // Little-endian 16-bit length, e.g. pL 0x05 and pH 0x01 give 261; substr clips it to what
        // is left of the input.
        const size_t n = Byte(p_) | Byte(p_ + 1) << 8;
        p_ = std::min(b_.size(), p_ + 2);
        const std::string_view dados = b_.substr(p_, n);
        p_ = std::min(b_.size(), p_ + n);
        return dados;
    }

    void Caractere(unsigned c) {
        // A character that no longer fits goes to the next line, as the printer does.
        if (!linha_.empty() && Largura(linha_) + LarguraCelula(estilo_) > kPapel) {
            FecharLinha(false);
        }
        if (linha_.empty()) {
            // A line keeps the alignment in force at its first character; a later ESC a only
            // changes it while the line is still empty.
            alinhamentoLinha_ = alinhamento_;
        }
        linha_.push_back({Cp850()[c & 0xFF], estilo_});
    }

    // Explicit feeds pass true and must emit a blank line; flushes before a block pass false and
    // add nothing when the line is empty.
    void FecharLinha(bool mesmoVazia) {
        if (linha_.empty() && !mesmoVazia) {
            return;
        }
        Elemento e;
        e.tipo = Elemento::Tipo::Linha;
        e.alinhamento = linha_.empty() ? alinhamento_ : alinhamentoLinha_;
        e.celulas = std::move(linha_);
        // Restores a known empty state after the move, since Caractere and the other callers test
        // linha_.empty().
        linha_.clear();
        elementos_.push_back(std::move(e));
    }

    // Flushes any pending text first so the block comes after it in the element list.
    void Bloco(Elemento e) {
        FecharLinha(false);
        elementos_.push_back(std::move(e));
    }

    void Nota(const QString& texto) {
        Elemento e;
        e.tipo = Elemento::Tipo::Nota;
        e.texto = texto;
        e.alinhamento = alinhamento_;
        Bloco(std::move(e));
    }

    void ModoImpressao(unsigned n) {
        estilo_.condensado = n & 0x01;
        estilo_.negrito = n & 0x08;
        estilo_.alturaDupla = n & 0x10;
        estilo_.larguraDupla = n & 0x20;
        estilo_.sublinhado = n & 0x80;
    }

    void Esc() {
        const unsigned c = Pular(1);
        switch (c) {
            case '@':
                // Resets style, alignment and the barcode-text flag, but keeps the barcode module
                // and height and all QR settings.
                estilo_ = {};
                alinhamento_ = Alinhamento::Esquerda;
                textoBarras_ = false;
                break;
            case '!':
                ModoImpressao(Pular(1));
                break;
            case 'E':
                estilo_.negrito = Pular(1) & 1;
                break;
            case '-':
                estilo_.sublinhado = Pular(1) & 3;
                break;
            case 'a': {
                // The modulo accepts both raw values 0 to 2 and the digits '0' to '2', e.g. '1' is
                // 49 % 48 = 1, centre; any other result means left.
                const unsigned n = Pular(1) % 48;
                alinhamento_ = n == 1   ? Alinhamento::Centro
                               : n == 2 ? Alinhamento::Direita
                                        : Alinhamento::Esquerda;
                if (linha_.empty()) {
                    alinhamentoLinha_ = alinhamento_;
                }
                break;
            }
            case 'M':
                estilo_.condensado = Pular(1) & 1;
                break;
            case '4':
                estilo_.italico = true;
                break;
            case '5':
                estilo_.italico = false;
                break;
            case 't':
            case '3':
            case 'T':
            case 'J':
                Pular(1);
                break;
            case 'd':
                // Emits n blank lines; n 0 emits none.
                for (unsigned n = Pular(1); n > 0; --n) {
                    FecharLinha(true);
                }
                break;
            case 'p':
                // The first parameter is read without being consumed: 0 or '0' gives drawer 1 and
                // anything else drawer 2; then all three parameter bytes are skipped.
                Nota(QString("[gaveta %1]").arg(Byte(p_) == 0 || Byte(p_) == '0' ? 1 : 2));
                Pular(3);
                break;
            case 'W':
                Pular(8);
                break;
            case '$':
                Pular(2);
                break;
            case '(': {
                const unsigned funcao = Pular(1);
                // The length-prefixed data is consumed whatever the function, so unknown functions
                // are skipped whole.
                const std::string_view dados = Bloco();
                if (funcao == 'A') {
                    Nota("[bipe]");
                } else if (funcao == 'k') {
                    QrCode(dados);
                }
                break;
            }
            default:  // ESC 2, ESC L, ESC S, ESC FF and unknown ones carry no parameter here
                break;
        }
    }

    void Gs() {
        const unsigned c = Pular(1);
        switch (c) {
            case '!': {
                const unsigned n = Pular(1);
                // Any width bit or any height bit counts as double, e.g. 0x11 sets both and 0x00
                // clears both.
                estilo_.larguraDupla = (n & 0x70) != 0;
                estilo_.alturaDupla = (n & 0x07) != 0;
                break;
            }
            case 'B':
                estilo_.invertido = Pular(1) & 1;
                break;
            case 'V': {
                const unsigned m = Pular(1);
                // For m 65 or 66 one more parameter byte follows and is skipped; the low bit of m
                // then picks the kind, e.g. 0 gives a total cut and 1 a partial one.
                if (m == 65 || m == 66) {
                    Pular(1);
                }
                Elemento e;
                e.tipo = Elemento::Tipo::Corte;
                e.texto = (m & 1) ? "corte parcial" : "corte total";
                Bloco(std::move(e));
                break;
            }
            case 'w':
                // Barcode settings last until changed again and are not reset by ESC @; the module
                // is kept within 1 to 6 and the height at least 1.
                moduloBarras_ = std::clamp<int>(Pular(1), 1, 6);
                break;
            case 'h':
                alturaBarras_ = std::max<int>(Pular(1), 1);
                break;
            case 'H':  // where the barcode's text goes: 0 nowhere, 1 above, 2 below, 3 both
                textoBarras_ = (Pular(1) & 3) != 0;
                break;
            case 'f':
            case 'L':
                Pular(c == 'L' ? 2 : 1);
                break;
            case 'k':
                CodigoBarras();
                break;
            case '(': {
                const unsigned funcao = Pular(1);
                const std::string_view dados = Bloco();
                if (funcao == 'k') {
                    QrCode(dados);
                }
                break;
            }
            case '8': {  // GS 8 L: four length bytes
                Pular(1);
                // Four-byte little-endian length after the 'L'; Pular clamps, so a length past the
                // end simply ends parsing.
                const size_t n = Byte(p_) | Byte(p_ + 1) << 8 | Byte(p_ + 2) << 16 |
                                 static_cast<size_t>(Byte(p_ + 3)) << 24;
                Pular(4);
                Pular(n);
                break;
            }
            case 'v':
                Raster();
                break;
            case '0':  // stored logo of Diebold printers: GS 0 9 n
                if (Pular(1) == '9') {
                    Nota(QString("[logotipo %1]").arg(Pular(1)));
                }
                break;
            case '$':
                Pular(2);
                break;
            case 'I':
                Pular(1);
                break;
            default:
                break;
        }
    }

    void CodigoBarras() {
        const unsigned m = Pular(1);
        std::string_view dados;
        // Two forms: m up to 6 takes data up to a NUL, or to the end of input if there is none,
        // and larger m takes a one-byte length.
        if (m <= 6) {
            const size_t fim = b_.find('\0', p_);
            dados =
                b_.substr(p_, fim == std::string_view::npos ? std::string_view::npos : fim - p_);
            p_ = fim == std::string_view::npos ? b_.size() : fim + 1;
        } else {
            const size_t n = Pular(1);
            dados = b_.substr(std::min(p_, b_.size()), n);
            Pular(n);
        }
        std::string texto(dados);
        // Drops a leading '{' together with the byte after it.
        if (texto.size() >= 2 && texto[0] == '{') {
            texto.erase(0, 2);  // Code 128 set prefix
        }
        Elemento e;
        e.tipo = Elemento::Tipo::CodigoBarras;
        e.alinhamento = alinhamento_;
        e.texto = QString::fromLatin1(texto.data(), static_cast<int>(texto.size()));
        e.mostrarTexto = textoBarras_;
        e.simbologia = NomeSimbologia(static_cast<int>(m));
        e.altura = alturaBarras_;
        e.modulo = moduloBarras_;
        // Blanks before it on its line move it right (that is how a centred block places it).
        if (std::all_of(linha_.begin(), linha_.end(),
                        [](const Celula& c) { return c.caractere == QChar(u' '); })) {
            e.recuo = Largura(linha_);
            linha_.clear();
        }
        Bloco(std::move(e));
    }

    void QrCode(std::string_view f) {
        // QR settings live in the Leitor across commands, so the module, level and data set by
        // earlier blocks apply when the print block arrives.
        if (f.size() < 2 || f[0] != '\x31') {
            return;
        }
        switch (f[1]) {
            case '\x42':  // alignment of Diebold printers
                qrCentro_ = f.size() > 2 && f[2] == '1';
                break;
            case '\x43':
                // Missing value means 3; otherwise kept within 1 to 16.
                qrModulo_ =
                    f.size() > 2 ? std::clamp<int>(static_cast<unsigned char>(f[2]), 1, 16) : 3;
                break;
            case '\x45':
                // The value minus '0', masked to 0 to 3, e.g. '2' gives 2.
                qrNivel_ = f.size() > 2 ? (static_cast<unsigned char>(f[2]) - '0') & 3 : 0;
                break;
            case '\x50':
                // Skips three bytes of the block, the two checked above and one more, and keeps
                // the rest as the data.
                qrDados_ = std::string(f.substr(std::min<size_t>(3, f.size())));
                break;
            case '\x51': {
                Elemento e;
                e.tipo = Elemento::Tipo::Imagem;
                e.alinhamento = qrCentro_ ? Alinhamento::Centro : alinhamento_;
                // libqrencode in 8-bit mode with version 0, which lets it choose the smallest
                // version that fits.
                QRcode* qr =
                    QRcode_encodeData(static_cast<int>(qrDados_.size()),
                                      reinterpret_cast<const unsigned char*>(qrDados_.data()), 0,
                                      static_cast<QRecLevel>(qrNivel_));
                if (qr == nullptr) {
                    Nota("[QR code inválido]");
                    break;
                }
                // Four modules of quiet zone on each side, e.g. width 21 at module 3 gives (21 +
                // 8) * 3 = 87 pixels.
                const int lado = (qr->width + 8) * qrModulo_;  // with its quiet zone
                e.imagem = QImage(lado, lado, QImage::Format_RGB32);
                e.imagem.fill(Qt::white);
                QPainter p(&e.imagem);
                for (int y = 0; y < qr->width; ++y) {
                    for (int x = 0; x < qr->width; ++x) {
                        // Only bit 0 of each libqrencode byte marks a dark module.
                        if (qr->data[y * qr->width + x] & 1) {
                            p.fillRect((x + 4) * qrModulo_, (y + 4) * qrModulo_, qrModulo_,
                                       qrModulo_, Qt::black);
                        }
                    }
                }
                QRcode_free(qr);
                Bloco(std::move(e));
                break;
            }
            default:
                break;
        }
    }

    void Raster() {
        Pular(2);  // '0' and the mode
        // Little-endian row width in bytes and height in rows; each byte holds 8 pixels, most
        // significant bit leftmost.
        const int bytesPorLinha = static_cast<int>(Byte(p_) | Byte(p_ + 1) << 8);
        const int altura = static_cast<int>(Byte(p_ + 2) | Byte(p_ + 3) << 8);
        Pular(4);
        // Zero sizes, or more than 512 bytes per row or 8192 rows, give no element and return
        // before the pixel data is consumed.
        if (bytesPorLinha <= 0 || altura <= 0 || bytesPorLinha > 512 || altura > 8192) {
            return;
        }
        Elemento e;
        e.tipo = Elemento::Tipo::Imagem;
        e.alinhamento = alinhamento_;
        e.imagem = QImage(bytesPorLinha * 8, altura, QImage::Format_RGB32);
        e.imagem.fill(Qt::white);
        for (int y = 0; y < altura; ++y) {
            for (int x = 0; x < bytesPorLinha * 8; ++x) {
                // Byte returns 0 past the end, so a truncated image is drawn white where data is
                // missing.
                if ((Byte(p_ + static_cast<size_t>(y) * bytesPorLinha + x / 8) >> (7 - x % 8)) &
                    1) {
                    e.imagem.setPixel(x, y, qRgb(0, 0, 0));
                }
            }
        }
        Pular(static_cast<size_t>(bytesPorLinha) * altura);
        Bloco(std::move(e));
    }

    // A view into the caller's bytes, which must outlive the Leitor.
    std::string_view b_;
    size_t p_ = 0;
    Estilo estilo_;
    Alinhamento alinhamento_ = Alinhamento::Esquerda;
    Alinhamento alinhamentoLinha_ = Alinhamento::Esquerda;
    std::vector<Celula> linha_;
    std::vector<Elemento> elementos_;
    int moduloBarras_ = 2;
    int alturaBarras_ = 50;
    bool textoBarras_ = false;
    int qrModulo_ = 3;
    int qrNivel_ = 0;
    bool qrCentro_ = false;
    std::string qrDados_;
};

int AlturaElemento(const Elemento& e) {
    switch (e.tipo) {
        case Elemento::Tipo::Linha: {
            bool alta = false;
            for (const auto& c : e.celulas) {
                alta = alta || c.estilo.alturaDupla;
            }
            return kAlturaCelula * (alta ? 2 : 1) + kEntrelinha;
        }
        case Elemento::Tipo::Imagem:
            return e.imagem.height() + kEntrelinha;
        case Elemento::Tipo::CodigoBarras:
            // Bar height, an optional text row below it, and spacing above and below.
            return e.altura + (e.mostrarTexto ? kAlturaCelula : 0) + 2 * kEntrelinha;
        case Elemento::Tipo::Nota:
            return kAlturaCelula + kEntrelinha;
        case Elemento::Tipo::Corte:
            return 2 * kAlturaCelula;
    }
    return 0;
}

int Inicio(Alinhamento a, int largura) {
    // Clamped so an element wider than the paper starts at the left margin; e.g. a 300-dot centred
    // line starts at 24 + 138 = 162.
    largura = std::min(largura, kPapel);
    switch (a) {
        case Alinhamento::Centro:
            return kMargem + (kPapel - largura) / 2;
        case Alinhamento::Direita:
            return kMargem + kPapel - largura;
        case Alinhamento::Esquerda:
            break;
    }
    return kMargem;
}

}  // namespace

std::vector<Elemento> Ler(std::string_view bytes) {
    return Leitor(bytes).Ler();
}

QImage Desenhar(const std::vector<Elemento>& elementos) {
    // Sums every element plus top and bottom margins and caps the total at 32000 rows; the first
    // element that would cross the canvas bottom, and every one after it, is not drawn.
    int altura = 2 * kMargem;
    for (const auto& e : elementos) {
        altura += AlturaElemento(e);
    }
    altura = std::min(altura, 32000);
    QImage imagem(kPapel + 2 * kMargem, altura, QImage::Format_RGB32);
    imagem.fill(QColor(0xFA, 0xF9, 0xF4));
    QPainter p(&imagem);
    p.setRenderHint(QPainter::TextAntialiasing);
    int y = kMargem;
    for (const auto& e : elementos) {
        const int h = AlturaElemento(e);
        if (y + h > altura) {
            break;
        }
        switch (e.tipo) {
            case Elemento::Tipo::Linha: {
                int x = Inicio(e.alinhamento, Largura(e.celulas));
                // Cells share a bottom line, so a normal cell on a double-height line sits in its
                // lower half.
                const int base = h - kEntrelinha;
                for (const auto& c : e.celulas) {
                    const int w = LarguraCelula(c.estilo);
                    const int ch = kAlturaCelula * (c.estilo.alturaDupla ? 2 : 1);
                    // Cells that would pass the paper's right edge are not drawn, nor any after
                    // them.
                    if (x + w > kMargem + kPapel) {
                        break;  // beyond the paper
                    }
                    const QRect celula(x, y + base - ch, w, ch);
                    if (c.estilo.invertido) {
                        p.fillRect(celula, Qt::black);
                    }
                    // A new font for each cell: 20 px normal or 15 px condensed, with bold and
                    // italic from the cell's style.
                    QFont fonte("DejaVu Sans Mono");
                    fonte.setPixelSize(c.estilo.condensado ? 15 : 20);
                    fonte.setBold(c.estilo.negrito);
                    fonte.setItalic(c.estilo.italico);
                    p.save();
                    p.setFont(fonte);
                    p.setPen(c.estilo.invertido ? Qt::white : Qt::black);
                    p.translate(celula.topLeft());
                    // Double sizes come from scaling the painter: the text is laid out in a
                    // one-cell box, whose width is halved back for double width, and then
                    // stretched.
                    p.scale(c.estilo.larguraDupla ? 2.0 : 1.0, c.estilo.alturaDupla ? 2.0 : 1.0);
                    p.drawText(QRect(0, 0, w / (c.estilo.larguraDupla ? 2 : 1), kAlturaCelula),
                               Qt::AlignCenter, QString(c.caractere));
                    p.restore();
                    if (c.estilo.sublinhado) {
                        p.fillRect(x, y + base - 2, w, 2,
                                   c.estilo.invertido ? Qt::white : Qt::black);
                    }
                    x += w;
                }
                break;
            }
            case Elemento::Tipo::Imagem:
                p.drawImage(Inicio(e.alinhamento, e.imagem.width()), y, e.imagem);
                break;
            case Elemento::Tipo::CodigoBarras: {
                // Placeholder width estimated from the text: (characters * 11 + 35) * module,
                // capped at the paper minus the indent, e.g. 13 characters at module 2 give 356
                // dots.
                const int largura = std::min<int>(
                    kPapel - e.recuo, static_cast<int>(e.texto.size() * 11 + 35) * e.modulo);
                // An indent from leading spaces wins over the alignment.
                const int x = e.recuo > 0 ? kMargem + e.recuo : Inicio(e.alinhamento, largura);
                p.setPen(QPen(Qt::black, 2));
                p.drawRect(x, y + kEntrelinha, largura, e.altura);
                QFont fonte("DejaVu Sans Mono");
                fonte.setPixelSize(16);
                p.setFont(fonte);
                p.drawText(QRect(x, y + kEntrelinha, largura, e.altura), Qt::AlignCenter,
                           e.simbologia);
                if (e.mostrarTexto) {
                    fonte.setPixelSize(20);
                    p.setFont(fonte);
                    p.drawText(QRect(x, y + kEntrelinha + e.altura, largura, kAlturaCelula),
                               Qt::AlignCenter, e.texto);
                }
                break;
            }
            case Elemento::Tipo::Nota: {
                QFont fonte("DejaVu Sans");
                fonte.setPixelSize(16);
                fonte.setItalic(true);
                p.setFont(fonte);
                p.setPen(QColor(0x70, 0x70, 0x70));
                p.drawText(QRect(kMargem, y, kPapel, kAlturaCelula), Qt::AlignCenter, e.texto);
                break;
            }
            case Elemento::Tipo::Corte: {
                QPen tracejado(QColor(0x90, 0x90, 0x90), 2, Qt::DashLine);
                p.setPen(tracejado);
                // The dashed line spans the whole image width, margins included.
                p.drawLine(0, y + kAlturaCelula, imagem.width(), y + kAlturaCelula);
                QFont fonte("DejaVu Sans");
                fonte.setPixelSize(14);
                p.setFont(fonte);
                p.drawText(QRect(kMargem, y + kAlturaCelula + 2, kPapel, kAlturaCelula - 2),
                           Qt::AlignRight, QString::fromUtf8("✂ ") + e.texto);
                break;
            }
        }
        y += h;
    }
    return imagem;
}

}  // namespace preview
