/*
 * Checks the command bytes that printer models build from a shared TPdvPosEstado: the plain-text
 * base class and two ESC-style models. Both models hold a pointer to the same state, so a test
 * changes fields of estado and then asks a model for a command, with no device involved. Font,
 * code page, feed, drawer, QR code, barcode, logo, page mode and raster commands are compared as
 * hex. The status and info readers are driven by a Consultar callback that plays the printer's
 * answers.
 */
#include <gtest/gtest.h>

#include "Bytes.h"
#include "posprinter/CriarModelo.h"
#include "posprinter/EPosPrinterException.h"
#include "posprinter/TPdvEscDiebold.h"
#include "posprinter/TPdvEscPosEpson.h"
#include "support/CaseName.h"

namespace {

using testbytes::Hex;
using F = TPdvPosTipoFonte;

// The printer state a model reads, as this system configures it.
class ModelTest : public testing::Test {
  protected:
    // The models read this state each time they build a command. Changing a field after
    // construction, as the tests do, changes the next command.
    TPdvPosEstado estado;
    TPdvEscPosEpson epson{&estado};
    TPdvEscDiebold diebold{&estado};
};

// The two tables differ where the dialects differ. An empty entry means the model sends nothing
// for that command.
TEST_F(ModelTest, CommandTables) {
    EXPECT_BYTES(epson.Cmd.Zera, Hex("1B 40"));
    EXPECT_BYTES(epson.Cmd.FonteNormal, Hex("1B 21 00"));
    EXPECT_BYTES(epson.Cmd.FonteA, Hex("1B 4D 00"));
    EXPECT_BYTES(epson.Cmd.DesligaExpandido, Hex("1D 21 00"));
    EXPECT_BYTES(diebold.Cmd.DesligaExpandido, Hex("1B 21 00"));
    EXPECT_BYTES(epson.Cmd.LigaItalico, "");
    EXPECT_BYTES(diebold.Cmd.LigaItalico, Hex("1B 34"));
    EXPECT_BYTES(diebold.Cmd.DesligaItalico, Hex("1B 35"));
    EXPECT_BYTES(diebold.Cmd.CorteTotal, Hex("1D 56 00"));
    EXPECT_BYTES(diebold.Cmd.CorteParcial, Hex("1D 56 01"));
    EXPECT_BYTES(diebold.Cmd.Beep, Hex("1B 28 41 05 00 61 64 01 32 32"));
    EXPECT_BYTES(diebold.Cmd.AlinhadoEsquerda, Hex("1B 61 00"));
    EXPECT_BYTES(
        diebold.Cmd.LigaModoPagina + diebold.Cmd.DesligaModoPagina + diebold.Cmd.ImprimePagina,
        Hex("1B 4C 1B 53 1B 0C"));
    EXPECT_EQ(epson.TagsNaoSuportadas, (std::vector<std::string>{"<msi>", "<i>", "</i>"}));
    EXPECT_EQ(diebold.TagsNaoSuportadas, (std::vector<std::string>{"<msi>", "<code128c>"}));
    EXPECT_EQ(epson.ModeloStr(), "EscPosEpson");
    EXPECT_EQ(diebold.ModeloStr(), "EscDiebold");

    // The text model, built without state, has an empty reset and only line and page feeds.
    // Condensed text uses a 0.75 column ratio, while the model from CriarModelo has an expanded
    // ratio of 1.0, so expanded text keeps the normal width.
    TPdvPosPrinterClass texto;
    EXPECT_EQ(texto.ModeloStr(), "Texto");
    EXPECT_BYTES(texto.Cmd.Zera + texto.Cmd.PuloDeLinha + texto.Cmd.PuloDePagina, Hex("0A 0C"));
    EXPECT_EQ(texto.RazaoColunaFonte.Condensada, 0.75);
    EXPECT_EQ(
        posprinter::CriarModelo(TPdvPosPrinterModelo::ppTexto, &estado)->RazaoColunaFonte.Expandida,
        1.0);
}

// antes is the font status before the call, fonte and ligar are the change asked for, and diebold
// is the hex the ppEscDiebold model must emit.
struct FontCase {
    std::string name;
    TPdvPosFonteStatus antes;
    TPdvPosTipoFonte fonte;
    bool ligar;
    std::string diebold;
};

class FontCommandTest : public ModelTest, public testing::WithParamInterface<FontCase> {};

// Print modes combine into the single byte after 1B 21. For example, bold on with condensed
// already set gives 08 plus 01, which is 09.
TEST_P(FontCommandTest, CombinedPrintMode) {
    estado.FonteStatus = GetParam().antes;
    EXPECT_BYTES(diebold.ComandoFonte(GetParam().fonte, GetParam().ligar), Hex(GetParam().diebold));
    // The command is built from a copy: the printer's own state is left alone.
    EXPECT_EQ(estado.FonteStatus, GetParam().antes);
}

// Mode bits seen here: condensed 01, bold 08, double height 10, wide 20, underline 80, so all of
// them together give B9. Invert and italic are separate commands, sent again after the mode byte
// when they are already on. Turning a mode off rewrites the byte without that mode's bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontCommandTest,
    testing::Values(
        FontCase{"BoldOn", {F::ftNormal}, F::ftNegrito, true, "1B 21 08"},
        FontCase{
            "BoldOnWithCondensed", {F::ftNormal, F::ftCondensado}, F::ftNegrito, true, "1B 21 09"},
        FontCase{"WideOnWhileInverted",
                 {F::ftNormal, F::ftInvertido},
                 F::ftExpandido,
                 true,
                 "1B 21 20 1D 42 01"},
        FontCase{
            "TallOffAlone", {F::ftNormal, F::ftAlturaDupla}, F::ftAlturaDupla, false, "1B 21 00"},
        FontCase{
            "UnderlineOnReassertsItalic", {F::ftItalico}, F::ftSublinhado, true, "1B 21 80 1B 34"},
        FontCase{"AllModeBits",
                 {F::ftCondensado, F::ftNegrito, F::ftAlturaDupla, F::ftExpandido},
                 F::ftSublinhado,
                 true,
                 "1B 21 B9"},
        FontCase{"ItalicOnDiebold", {F::ftNormal}, F::ftItalico, true, "1B 34"},
        FontCase{"InvertedOff", {F::ftInvertido}, F::ftInvertido, false, "1D 42 00"},
        FontCase{"FontB", {F::ftNormal}, F::ftFonteB, true, "1B 4D 01"},
        FontCase{"NormalIsNothing", {F::ftNormal}, F::ftNormal, true, ""}),
    support::CaseName());

TEST_F(ModelTest, ItalicIsNothingOnEscPos) {
    // The ESC/POS model has no italic command, so turning italic on yields no bytes at all.
    EXPECT_BYTES(epson.ComandoFonte(F::ftItalico, true), "");
}

// The base class answers font requests straight from its Cmd table, so edited entries come back
// unchanged.
TEST_F(ModelTest, BaseFontCommandsAreTableEntries) {
    TPdvPosPrinterClass base(&estado);
    base.Cmd.LigaNegrito = "N";
    base.Cmd.DesligaCondensado = "c";
    EXPECT_EQ(base.ComandoFonte(F::ftNegrito, true), "N");
    EXPECT_EQ(base.ComandoFonte(F::ftCondensado, false), "c");
}

// Spacing 0 sends the default-spacing command 1B 32. A spacing of 40 is sent as 1B 33 followed by
// 0x28. The code page command follows in both cases. pcNone and pcUTF8 emit nothing, and the text
// model sends no initialisation at all.
TEST_F(ModelTest, InitialisationSpacingAndCodePage) {
    EXPECT_BYTES(diebold.ComandoInicializa(), Hex("1B 32 1B 74 02"));
    estado.EspacoEntreLinhas = 40;
    EXPECT_BYTES(diebold.ComandoInicializa(), Hex("1B 33 28 1B 74 02"));

    const std::pair<TPdvPosPaginaCodigo, std::string> pages[] = {
        {TPdvPosPaginaCodigo::pc437, "1B 74 00"},  {TPdvPosPaginaCodigo::pc850, "1B 74 02"},
        {TPdvPosPaginaCodigo::pc852, "1B 74 12"},  {TPdvPosPaginaCodigo::pc860, "1B 74 03"},
        {TPdvPosPaginaCodigo::pc1252, "1B 74 10"}, {TPdvPosPaginaCodigo::pcNone, ""},
        {TPdvPosPaginaCodigo::pcUTF8, ""}};
    for (const auto& [page, bytes] : pages) {
        EXPECT_BYTES(epson.ComandoPaginaCodigo(page), Hex(bytes));
    }
    TPdvPosPrinterClass texto(&estado);
    EXPECT_BYTES(texto.ComandoInicializa(), "");
}

// Each fed line is a space followed by LF, and 0 lines give nothing. Drawers 0 and 1 select the
// first pin and any other number the second. The two timings come from ConfigGaveta: the defaults
// show as 32 C8, and 10 and 20 become 0A 14.
TEST_F(ModelTest, LineFeedsAndDrawer) {
    EXPECT_BYTES(diebold.ComandoPuloLinhas(3), Hex("20 0A 20 0A 20 0A"));
    EXPECT_BYTES(diebold.ComandoPuloLinhas(0), "");
    EXPECT_BYTES(diebold.ComandoGaveta(1), Hex("1B 70 00 32 C8"));
    EXPECT_BYTES(diebold.ComandoGaveta(0), Hex("1B 70 00 32 C8"));
    EXPECT_BYTES(diebold.ComandoGaveta(2), Hex("1B 70 01 32 C8"));
    estado.ConfigGaveta.TempoON = 10;
    estado.ConfigGaveta.TempoOFF = 20;
    EXPECT_BYTES(diebold.ComandoGaveta(7), Hex("1B 70 01 0A 14"));
}

// Five function blocks follow each other: alignment, module width, error level, store data and
// print. The store block's length is the data length plus three, so "ABC" gives 06 00. Centred and
// right alignment both send 31. The ESC/POS model starts with a type block instead of alignment
// and uses 1D in place of 1B; Tipo 1 and ErrorLevel 3 are sent as 31 and 33.
TEST_F(ModelTest, QrCodes) {
    EXPECT_BYTES(diebold.ComandoQrCode("ABC"), Hex("1B 28 6B 03 00 31 42 30"
                                                   "1B 28 6B 03 00 31 43 04"
                                                   "1B 28 6B 03 00 31 45 30"
                                                   "1B 28 6B 06 00 31 50 30 41 42 43"
                                                   "1B 28 6B 03 00 31 51 30"));
    estado.Alinhamento = TPdvPosTipoAlinhamento::alCentro;
    EXPECT_BYTES(diebold.ComandoQrCode("").substr(0, 8), Hex("1B 28 6B 03 00 31 42 31"));
    estado.Alinhamento = TPdvPosTipoAlinhamento::alDireita;
    EXPECT_BYTES(diebold.ComandoQrCode("").substr(0, 8), Hex("1B 28 6B 03 00 31 42 31"));

    estado.ConfigQRCode = {1, 6, 3};
    EXPECT_BYTES(epson.ComandoQrCode("AB"), Hex("1D 28 6B 04 00 31 41 31 00"
                                                "1D 28 6B 03 00 31 43 06"
                                                "1D 28 6B 03 00 31 45 33"
                                                "1D 28 6B 05 00 31 50 30 41 42"
                                                "1D 28 6B 03 00 31 51 30"));
}

TEST_F(ModelTest, QrCodeLengthIsNeverWrapped) {
    // 65532 data bytes and the three function bytes fill the two-byte length exactly.
    const std::string longest(65532, 'x');
    // The data is cut to fit the length field: 65532 + 3 = 65535 = FF FF, so "yz" is dropped. The
    // total is three 8-byte blocks, the 8-byte store header, the data and the 8-byte print block.
    const std::string bytes = diebold.ComandoQrCode(longest + "yz");
    const size_t store = 24;  // after the alignment, module and error-level blocks
    EXPECT_BYTES(bytes.substr(store, 8), Hex("1B 28 6B FF FF 31 50 30"));
    EXPECT_EQ(bytes.find('y'), std::string::npos);
    EXPECT_EQ(bytes.size(), 24u + 8u + 65532u + 8u);
}

struct BarcodeCase {
    std::string name;
    std::string tag;
    std::string code;
    std::string adjusted;
};

class BarcodeAdjustTest : public testing::TestWithParam<BarcodeCase> {};

// AjustarCodBarras is static: it cleans the code for its symbology and needs no model or state.
TEST_P(BarcodeAdjustTest, Adjusts) {
    EXPECT_EQ(TPdvPosPrinterClass::AjustarCodBarras(GetParam().tag, GetParam().code),
              GetParam().adjusted);
}

// Rows: EAN-13 keeps only digits and pads with zeros or cuts to 12; EAN-8 goes to 7 and UPC-A to
// 11. Interleaved codes get a leading zero when their length is odd. Code 39, code 93 and codabar
// drop the characters they cannot encode, and code128 passes through. Everything is capped at 255;
// the 301-digit interleaved case ends as a zero plus 253 digits, 254 in all, so it stays even.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarcodeAdjustTest,
    testing::Values(BarcodeCase{"Ean13Padded", "<ean13>", "123-4567", "000001234567"},
                    BarcodeCase{"Ean13Cut", "<ean13>", "78912345678901", "789123456789"},
                    BarcodeCase{"Ean8", "<ean8>", "12a3", "0000123"},
                    BarcodeCase{"Upca", "<upca>", "1", "00000000001"},
                    BarcodeCase{"UpceDigitsOnly", "<upce>", "12-34", "1234"},
                    BarcodeCase{"InterOddGetsZero", "<inter>", "123", "0123"},
                    BarcodeCase{"InterEven", "<inter>", "1234", "1234"},
                    BarcodeCase{"Code39", "<code39>", "ab-C 1$%*+./#", "-C 1$%*+./"},
                    BarcodeCase{"Code93SevenBit", "<code93>", "a\xC3\xA7z", "az"},
                    BarcodeCase{"Codabar", "<codabar>", "A1:b$e+-./Z", "A1:b$+-./"},
                    BarcodeCase{"Code128Unchanged", "<code128>", "a{b\xC3", "a{b\xC3"},
                    BarcodeCase{"Code128cDigits", "<code128c>", "1-2", "12"},
                    BarcodeCase{"CutTo255", "<code128>", std::string(300, 'a'),
                                std::string(255, 'a')},
                    BarcodeCase{"InterStaysEven", "<inter>", std::string(301, '1'),
                                "0" + std::string(253, '1')}),
    support::CaseName());

TEST_F(ModelTest, BarcodeCommands) {
    // The header is module width 02, height 0x32 and no human-readable text, then 1D 6B with the
    // symbology and a length byte. The ppEscDiebold model sends code128 data as given. The ESC/POS
    // model puts "{B" in front unless the data already starts with a set such as "{C", and <std>
    // and <code11> come back as plain text.
    EXPECT_BYTES(diebold.ComandoCodBarras("<code128>", "ABC"),
                 Hex("1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03 41 42 43"));
    EXPECT_BYTES(diebold.ComandoCodBarras("<code128a>", "AB"),
                 Hex("1D 77 02 1D 68 32 1D 48 00 1D 6B 49 02 41 42"));
    EXPECT_BYTES(epson.ComandoCodBarras("<code128>", "ABC"),
                 Hex("1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 7B 42 41 42 43"));
    EXPECT_BYTES(epson.ComandoCodBarras("<code128a>", "{CAB"),
                 Hex("1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 7B 43 41 42"));
    // Five digits: "0" in front, packed two per byte after "{C".
    EXPECT_BYTES(epson.ComandoCodBarras("<code128c>", "12345"),
                 Hex("1D 77 02 1D 68 32 1D 48 00 1D 6B 49 05 7B 43 01 17 2D"));
    EXPECT_BYTES(epson.ComandoCodBarras("<ean13>", "000001234567"),
                 Hex("1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C 30 30 30 30 30 31 32 33 34 35 36 37"));
    EXPECT_EQ(epson.ComandoCodBarras("<std>", "123"), "123");
    EXPECT_EQ(diebold.ComandoCodBarras("<code11>", "9"), "9");

    // A width of 9 is capped at 4 and a height of 300 at 255, and showing the text sends 02. With
    // text off, width 1 and height 80 give 01, 50 and 00.
    estado.ConfigBarras = {true, 9, 300, 0};
    EXPECT_BYTES(diebold.ComandoCodBarras("<ean8>", "1234567"),
                 Hex("1D 77 04 1D 68 FF 1D 48 02 1D 6B 44 07 31 32 33 34 35 36 37"));
    estado.ConfigBarras = {false, 1, 80, 0};
    EXPECT_BYTES(diebold.ComandoCodBarras("<upca>", "1").substr(0, 9),
                 Hex("1D 77 01 1D 68 50 1D 48 00"));
}

TEST_F(ModelTest, BarcodeLengthCountsTheSetPrefix) {
    const std::string code(255, 'a');
    const std::string escpos = epson.ComandoCodBarras("<code128>", code);
    // 2 prefix bytes + 253 code bytes = 255, the most one length byte holds.
    EXPECT_BYTES(escpos.substr(10, 5), Hex("6B 49 FF 7B 42"));
    EXPECT_EQ(escpos.size(), 13u + 255u);
    // The ppEscDiebold model adds no set prefix, so 257 characters are cut to 255 data bytes.
    const std::string diebold255 = diebold.ComandoCodBarras("<code128>", code + "bb");
    EXPECT_BYTES(diebold255.substr(10, 3), Hex("6B 49 FF"));
    EXPECT_EQ(diebold255.size(), 13u + 255u);
}

// The ppEscDiebold model reads the two key codes as the two digits of a logo number: 48 and 49
// give 01, and 57 and 49 give 91. The ESC/POS model uses a 1D 28 4C call carrying both key codes
// while KeyCode2 is set. With KeyCode2 at 0 it uses the short 1C 70 form with KeyCode1 and, here,
// 02 after FatorY was set to 2. A KeyCode1 of 0 in that form throws.
TEST_F(ModelTest, Logos) {
    EXPECT_BYTES(diebold.ComandoLogo(), Hex("1D 30 39 00"));  // key codes 32 32: no number
    estado.ConfigLogo.KeyCode1 = 48;
    estado.ConfigLogo.KeyCode2 = 49;
    EXPECT_BYTES(diebold.ComandoLogo(), Hex("1D 30 39 01"));
    estado.ConfigLogo.KeyCode1 = 57;
    EXPECT_BYTES(diebold.ComandoLogo(), Hex("1D 30 39 09"));  // 91, limited to 9

    EXPECT_BYTES(epson.ComandoLogo(), Hex("1D 28 4C 06 00 30 45 39 31 01 01"));
    estado.ConfigLogo.KeyCode2 = 0;
    estado.ConfigLogo.KeyCode1 = 1;
    estado.ConfigLogo.FatorY = 2;
    EXPECT_BYTES(epson.ComandoLogo(), Hex("1C 70 01 02"));
    estado.ConfigLogo.KeyCode1 = 0;
    EXPECT_THROW(epson.ComandoLogo(), EPosPrinterException);
}

TEST_F(ModelTest, PageModeAndRaster) {
    // Page mode sends direction, then spacing, then left, top, width and height as little-endian
    // words, so 300 becomes 2C 01.
    estado.ConfigModoPagina = {300, 200, 10, 5, TPdvPosDirecao::dirTopoParaBaixo, 30};
    EXPECT_BYTES(epson.ComandoConfiguraModoPagina(),
                 Hex("1B 54 03 1B 33 1E 1B 57 0A 00 05 00 2C 01 C8 00"));
    // A position is split the same way: 258 gives 02 01 and 1 gives 01 00.
    EXPECT_BYTES(epson.ComandoPosicionaModoPagina(258, 1), Hex("1B 24 02 01 1D 24 01 00"));
    // 9 pixels wide: two bytes per row.
    EXPECT_BYTES(epson.ComandoImprimirImagemRasterStr(Hex("FF 80 01 00"), 9, 2),
                 Hex("1D 76 30 00 02 00 02 00 FF 80 01 00"));
    EXPECT_BYTES(epson.ComandoImprimirImagemRasterStr("", 0, 2), "");
}

TEST_F(ModelTest, Info) {
    // The ppEscDiebold model fills Info from a fixed value and never calls Consultar.
    EXPECT_EQ(diebold.LerInfo(), "Fabricante=Diebold");
    EXPECT_EQ(diebold.Info, std::vector<std::string>{"Fabricante=Diebold"});

    // ESC/POS asks the printer; the answers are "_", the text and a NUL.
    estado.Consultar = [](std::string_view consulta, int) -> std::string {
        if (consulta == Hex("1D 49 42")) {
            return std::string("_EPSON\0", 7);
        }
        if (consulta == Hex("1D 49 43")) {
            return std::string("_TM-T20\0", 8);
        }
        return std::string("_1.0\0", 5);
    };
    // One query is sent per field, and the leading "_" and trailing NUL are stripped from each
    // answer before it is stored as key=value.
    epson.LerInfo();
    EXPECT_EQ(epson.Info,
              (std::vector<std::string>{"Fabricante=EPSON", "Modelo=TM-T20", "Firmware=1.0"}));
}

TEST_F(ModelTest, StatusFromRealTimeQueries) {
    estado.Consultar = [](std::string_view consulta, int) -> std::string {
        if (consulta == Hex("10 04 01")) {
            return Hex("16");  // on line
        }
        if (consulta == Hex("10 04 02")) {
            return Hex("16");  // cover open (bit 2)
        }
        return Hex("72");  // paper end (bits 5 and 6)
    };
    TPdvPosStatus status;
    // Each of the three real-time queries sets its own flags from its answer byte.
    epson.LerStatus(status);
    EXPECT_FALSE(status.OffLine);
    EXPECT_TRUE(status.TampaAberta);
    EXPECT_TRUE(status.SemPapel);
    EXPECT_FALSE(status.Erro);

    // When every query comes back empty, the printer is reported OffLine.
    estado.Consultar = [](std::string_view, int) { return std::string(); };
    TPdvPosStatus silent;
    epson.LerStatus(silent);
    EXPECT_TRUE(silent.OffLine);
}

}  // namespace
