// receipt-preview's reading and drawing of known byte streams: the roll shows what the paper
// would, no more and no less.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Bobina.h"
#include "support/CaseName.h"

namespace {

using preview::Elemento;
using Tipo = preview::Elemento::Tipo;

constexpr int kMargem = 24;  // dots of margin left of the paper in the picture
constexpr int kCelula = 12;  // dots of a character in font A

QImage Desenhar(const std::string& bytes) {
    return preview::Desenhar(preview::Ler(bytes));
}

std::vector<int> ColunasDasLinhas(const std::vector<Elemento>& elementos) {
    std::vector<int> colunas;
    for (const Elemento& e : elementos) {
        if (e.tipo == Tipo::Linha) {
            colunas.push_back(static_cast<int>(e.celulas.size()));
        }
    }
    return colunas;
}

struct CasoLinha {
    std::string name;
    std::string bytes;
    std::vector<int> colunas;  // characters of each line on the paper
};

void PrintTo(const CasoLinha& caso, std::ostream* os) {
    *os << caso.name;
}

class LongLineTest : public testing::TestWithParam<CasoLinha> {};

TEST_P(LongLineTest, ALineWiderThanThePaperGoesOnInTheNext) {
    EXPECT_EQ(ColunasDasLinhas(preview::Ler(GetParam().bytes)), GetParam().colunas);
}

INSTANTIATE_TEST_SUITE_P(
    Fontes, LongLineTest,
    testing::Values(CasoLinha{"NormalFont", std::string(60, 'A') + "\n", {48, 12}},
                    CasoLinha{"ExactlyFull", std::string(48, 'A') + "\n", {48}},
                    CasoLinha{"TwoLinesAndABit", std::string(100, 'A') + "\n", {48, 48, 4}},
                    CasoLinha{"DoubleWidth", "\x1b!\x20" + std::string(30, 'B') + "\n", {24, 6}},
                    CasoLinha{"Condensed", "\x1bM\x01" + std::string(70, 'C') + "\n", {64, 6}}),
    support::CaseName());

TEST(LongLineDrawingTest, IsDrawnAsTheTwoLinesThePaperShows) {
    EXPECT_EQ(Desenhar(std::string(50, 'A') + "Z\n"),
              Desenhar(std::string(48, 'A') + "\n" + "AAZ\n"));
}

// A Code 128 barcode of three characters, as the Diebold model sends it: module 2, height 50,
// then GS H with where its text goes.
std::string Barras(char texto, const std::string& codigo) {
    return std::string("\x1dw\x02\x1dh\x32\x1dH", 8) + texto + "\x1dk\x49\x03" + codigo + "\n";
}

TEST(BarcodeTextTest, IsPrintedOnlyWhenAskedFor) {
    struct Caso {
        std::string bytes;
        bool mostrar;
    };
    for (const Caso& caso : {Caso{Barras('\0', "ABC"), false}, Caso{Barras('\x02', "ABC"), true},
                             Caso{"\x1dk\x49\x03"
                                  "ABC\n",
                                  false},
                             Caso{std::string("\x1dH\x02\x1b@", 5) + "\x1dk\x49\x03"
                                                                     "ABC\n",
                                  false}}) {
        const auto elementos = preview::Ler(caso.bytes);
        ASSERT_FALSE(elementos.empty());
        EXPECT_EQ(elementos.front().tipo, Tipo::CodigoBarras);
        EXPECT_EQ(elementos.front().mostrarTexto, caso.mostrar)
            << testing::PrintToString(caso.bytes);
    }
}

TEST(BarcodeTextTest, ItsDigitsAreDrawnOnlyWhenPrinted) {
    EXPECT_EQ(Desenhar(Barras('\0', "123")), Desenhar(Barras('\0', "456")))
        << "digits drawn that the printer does not print";
    EXPECT_NE(Desenhar(Barras('\x02', "123")), Desenhar(Barras('\x02', "456")));
}

// What a centred block holding a barcode sends: blanks, the barcode, blanks.
const std::string kCentrado = std::string(22, ' ') + std::string("\x1dH\x00\x1dk\x49\x03", 7) +
                              "ABC" + std::string(23, ' ') + "\n";

TEST(BarcodeAfterBlanksTest, StandsWhereTheBlanksEnd) {
    const auto elementos = preview::Ler(kCentrado);
    ASSERT_FALSE(elementos.empty());
    ASSERT_EQ(elementos.front().tipo, Tipo::CodigoBarras)
        << "the blanks became a line of their own";
    EXPECT_EQ(elementos.front().recuo, 22 * kCelula);

    // The bars are drawn from there on, not at the left of the paper.
    const QImage imagem = Desenhar(kCentrado);
    int esquerda = imagem.width();
    for (int y = 0; y < imagem.height(); ++y) {
        for (int x = 0; x < imagem.width(); ++x) {
            if (qGray(imagem.pixel(x, y)) < 64) {
                esquerda = std::min(esquerda, x);
            }
        }
    }
    EXPECT_GE(esquerda, kMargem + 22 * kCelula - 2);
    EXPECT_LT(esquerda, kMargem + 22 * kCelula + kCelula);
}

TEST(BarcodeAfterBlanksTest, TextBeforeItStaysALineOfItsOwn) {
    const auto elementos = preview::Ler(std::string("Cod: \x1dk\x49\x03", 9) + "ABC\n");
    ASSERT_GE(elementos.size(), 2u);
    EXPECT_EQ(elementos[0].tipo, Tipo::Linha);
    EXPECT_EQ(elementos[0].celulas.size(), 5u);
    EXPECT_EQ(elementos[1].tipo, Tipo::CodigoBarras);
    EXPECT_EQ(elementos[1].recuo, 0);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
