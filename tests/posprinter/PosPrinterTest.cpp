/*
 * Drives the whole receipt printer, TPdvPosPrinter, from tagged text to the bytes that land on a
 * file port. The fixture sets the ppEscDiebold model, code page 850, 48 normal columns, default
 * spacing and 3 lines between receipts, then reads the file back. Text passes through tag
 * translation, alignment and column fitting, code page conversion and copies before reaching the
 * device. Settings tags change the printer state, and handlers can take the bytes or the log
 * lines. The first job after activation is prefixed with the spacing and code page commands unless
 * a reset comes first.
 */
#include "posprinter/TPdvPosPrinter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "Bytes.h"
#include "SysfsFalso.h"
#include "platform/Paths.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

using testbytes::Hex;
using testbytes::Mensagem;

// The printer as the payment's data module configures it, writing to a file
// port, with 3 lines between receipts.
class PosPrinterTest : public testing::Test {
  protected:
    // These settings are applied while the printer is inactive, since the device refuses a port
    // change once it is active.
    PosPrinterTest() {
        printer.SetModelo(TPdvPosPrinterModelo::ppEscDiebold);
        printer.SetPaginaDeCodigo(TPdvPosPaginaCodigo::pc850);
        printer.SetColunasFonteNormal(48);
        printer.SetEspacoEntreLinhas(0);
        printer.SetLinhasEntreCupons(3);
        printer.SetPorta("FILE:" + saida);
    }

    // What the printer has been sent since activation.
    std::string Enviado() const { return support::ReadFile(saida); }

    // Prints `texto` on a printer already initialised and returns the bytes it
    // sent.
    std::string Imprimir(const std::string& texto) {
        // A file port empties its file on activation. Taking the size after Inicializar keeps the
        // initialisation bytes out of the result.
        printer.Ativar();
        printer.Inicializar();
        const size_t antes = Enviado().size();
        printer.Imprimir(texto);
        return Enviado().substr(antes);
    }

    support::TempDir dir;
    // This member is declared after dir because members are initialised in declaration order, and
    // the path needs the directory.
    std::string saida = dir.File("cupom.prn");
    TPdvPosPrinter printer;
};

TEST_F(PosPrinterTest, FiveLineReceiptWithZeraNeedsNoPrefix) {
    // </zera> sends 1B 40 and then the initialisation, so no separate prefix goes before it. Each
    // line ends in LF; </pular_linhas> feeds 3 space-and-LF lines, and </corte> feeds the same 3
    // lines again before the full cut.
    printer.Ativar();
    for (const char* linha : {"</zera>", "</linha_dupla>", "ABC", "</pular_linhas>", "</corte>"}) {
        printer.Buffer().Add(linha);
    }
    printer.Imprimir();
    EXPECT_BYTES(Enviado(), Hex("1B 40 1B 32 1B 74 02 0A") + std::string(48, '=') +
                                Hex("0A 41 42 43 0A 20 0A 20 0A 20 0A 0A 20 0A "
                                    "20 0A 20 0A 1D 56 00"));
    EXPECT_TRUE(printer.Inicializada());
    EXPECT_EQ(printer.Buffer().Count(), 0u);
}

TEST_F(PosPrinterTest, PrefixAfterActivation) {
    // Without a reset the prefix is only the spacing 1B 32 and the code page 1B 74 02.
    printer.Ativar();
    for (const char* linha : {"</linha_dupla>", "ABC", "</pular_linhas>", "</corte>"}) {
        printer.Buffer().Add(linha);
    }
    printer.Imprimir();
    EXPECT_BYTES(Enviado(), Hex("1B 32 1B 74 02") + std::string(48, '=') +
                                Hex("0A 41 42 43 0A 20 0A 20 0A 20 0A 0A 20 0A "
                                    "20 0A 20 0A 1D 56 00"));
}

struct TagCase {
    std::string name;
    std::string texto;
    std::string bytes;
};

class PrintedBytesTest : public PosPrinterTest, public testing::WithParamInterface<TagCase> {};

TEST_P(PrintedBytesTest, Prints) {
    EXPECT_BYTES(Imprimir(GetParam().texto), GetParam().bytes);
}

// At 48 columns condensed gives 64 and expanded 24, so rules are 64 or 24 characters long, and
// condensed plus expanded uses 64. Centring "ABC" spreads 45 spare columns as 22 and 23. Command
// bytes inside a block count as columns, which leaves 19 and 20. CR LF, a lone CR and a lone LF
// each become one LF. Unknown tags are kept lower-cased, <ignorar_tags> passes tags through, and
// barcodes a model lacks print as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintedBytesTest,
    testing::Values(
        TagCase{"RuleExpanded", "<e></linha_dupla>", Hex("1B 21 20") + std::string(24, '=')},
        TagCase{"RuleCondensed", "<c></linha_simples>", Hex("1B 21 01") + std::string(64, '-')},
        TagCase{"RuleCondensedAndExpanded", "<c><e></linha_dupla>",
                Hex("1B 21 01 1B 21 21") + std::string(64, '=')},
        TagCase{"CentredBlock", "<ce>ABC</ce>",
                std::string(22, ' ') + "ABC" + std::string(23, ' ')},
        TagCase{"CentredBlockCountsCommandBytes", "<ce><n>ABC</n></ce>",
                std::string(19, ' ') + Hex("1B 21 08") + "ABC" + Hex("1B 21 00") +
                    std::string(20, ' ')},
        TagCase{"RightBlock", "<ad>ABC</ad>", std::string(45, ' ') + "ABC"},
        TagCase{"LeftBlockInExpandedFont", "<e><ae>AB</ae>",
                Hex("1B 21 20") + "AB" + std::string(22, ' ')},
        TagCase{"LongBlockIsCut", "<ce>" + std::string(50, 'x') + "</ce>", std::string(48, 'x')},
        TagCase{"TagCaseDoesNotMatter", "<N>a</N><S>b</s>",
                Hex("1B 21 08") + "a" + Hex("1B 21 00 1B 21 80") + "b" + Hex("1B 21 00")},
        TagCase{"FontModeBytes", "<c><n>x</c></n><a>y</a>",
                Hex("1B 21 01 1B 21 09") + "x" + Hex("1B 21 08 1B 21 00 1B 21 10") + "y" +
                    Hex("1B 21 00")},
        TagCase{"WideReassertsInverted", "<in><e>", Hex("1D 42 01 1B 21 20 1D 42 01")},
        TagCase{"ItalicOnDiebold", "<i>x</i>", Hex("1B 34") + "x" + Hex("1B 35")},
        TagCase{"FontAndAlignmentCommands", "</fb></fa></fn></ce></ad></ae></beep>",
                Hex("1B 4D 01 1B 4D 00 1B 21 00 1B 61 01 1B 61 02 1B 61 00 "
                    "1B 28 41 05 00 61 64 01 32 32")},
        TagCase{"CrLfBecomesOneLineFeed", "a\r\nb\rc\nd", "a\nb\nc\nd"},
        TagCase{"CarriageReturnTagSurvives", "a</cr></lf>", "a" + Hex("0D 20 0A")},
        TagCase{"AccentedTestLine", "ÁÉÍÓÚáéíóú ÇçÃãÕõ €",
                Hex("B5 90 D6 E0 E9 A0 82 A1 A2 A3 20 80 87 C7 C6 E5 E4 20 3F")},
        TagCase{"QrCode", "<qrcode>ABC</qrcode>",
                Hex("1B 28 6B 03 00 31 42 30 1B 28 6B 03 00 31 43 04 1B 28 6B 03 "
                    "00 31 45 30 "
                    "1B 28 6B 06 00 31 50 30 41 42 43 1B 28 6B 03 00 31 51 30")},
        TagCase{"QrCodeCentred", "</ce><qrcode>A</qrcode>",
                Hex("1B 61 01 1B 28 6B 03 00 31 42 31 1B 28 6B 03 00 31 43 04 1B "
                    "28 6B 03 00 31 "
                    "45 30 1B 28 6B 04 00 31 50 30 41 1B 28 6B 03 00 31 51 30")},
        TagCase{"QrCodeSettingsClamped", "<qrcode_largura>99</qrcode_largura><qrcode>A</qrcode>",
                Hex("1B 28 6B 03 00 31 42 30 1B 28 6B 03 00 31 43 10 1B 28 6B "
                    "03 00 31 45 30 "
                    "1B 28 6B 04 00 31 50 30 41 1B 28 6B 03 00 31 51 30")},
        TagCase{"Code128", "<code128>ABC</code128>",
                Hex("1D 77 02 1D 68 32 1D 48 00 1D 6B 49 03 41 42 43")},
        TagCase{"Ean13Adjusted", "<ean13>789-1234</ean13>",
                Hex("1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C 30 30 30 30 30 37 "
                    "38 39 31 32 33 34")},
        TagCase{"BarcodeSettings",
                "<barra_mostrar>1</barra_mostrar><barra_largura>3</barra_largura>"
                "<barra_altura>80</barra_altura><ean8>1234567</ean8>",
                Hex("1D 77 03 1D 68 50 1D 48 02 1D 6B 44 07 31 32 33 34 35 36 37")},
        TagCase{"Code128cPrintsAsTextOnDiebold", "<code128c>12345</code128c>", "12345"},
        TagCase{"MsiPrintsAsText", "<msi>123</msi>", "123"},
        TagCase{"Drawer",
                "</abre_gaveta><abre_gaveta>2</abre_gaveta><abre_gaveta>x</"
                "abre_gaveta>",
                Hex("1B 70 00 32 C8 1B 70 01 32 C8 1B 70 00 32 C8")},
        TagCase{"Logo",
                "</logo><logo_kc1>48</logo_kc1><logo_kc2>49</logo_kc2></logo>"
                "<logo_imprimir>false</logo_imprimir></logo>",
                Hex("1D 30 39 00 1D 30 39 01")},
        TagCase{"PageMode",
                "<mp><mp_direcao>1</mp_direcao><mp_largura>300</mp_largura></"
                "mp_configurar>"
                "<mp_pos>5,x</mp_pos></mp_imprimir></mp>",
                Hex("1B 4C 1B 54 03 1B 32 1B 57 00 00 00 00 2C 01 00 00 1B 24 "
                    "05 00 1D 24 00 00 "
                    "1B 0C 1B 0C 1B 53")},
        TagCase{"UnknownTagKeptLowerCased", "<TOTAL> 2 < 3", "<total> 2 < 3"},
        TagCase{"IgnoredTags", "<ignorar_tags><N>x</n></ignorar_tags>", "<N>x</n>"},
        TagCase{"TextArtPicture", "<bmp>0110000000\n1000000001</bmp>",
                Hex("1D 76 30 00 02 00 02 00 60 00 80 40")}),
    support::CaseName());

TEST_F(PosPrinterTest, ZeraAndResetChangeTheState) {
    // Bold with condensed leaves 64 columns. </zera> brings the columns back to 48 but keeps font
    // B in the status. </reset> marks the printer uninitialised, and </fn> clears expanded back to
    // plain normal.
    Imprimir("<n><c></fb><e>");
    EXPECT_TRUE(printer.FonteStatus().Contem(TPdvPosTipoFonte::ftNegrito));
    EXPECT_EQ(printer.Colunas(), 64);
    EXPECT_BYTES(Imprimir("</zera>"), Hex("1B 40 1B 32 1B 74 02"));
    EXPECT_EQ(printer.FonteStatus(),
              (TPdvPosFonteStatus{TPdvPosTipoFonte::ftNormal, TPdvPosTipoFonte::ftFonteB}));
    EXPECT_EQ(printer.Colunas(), 48);
    Imprimir("</reset>");
    EXPECT_FALSE(printer.Inicializada());
    Imprimir("<e></fn>");
    EXPECT_EQ(printer.FonteStatus(), TPdvPosFonteStatus{TPdvPosTipoFonte::ftNormal});
}

TEST_F(PosPrinterTest, CopiesSendTheSameBytesAndPrefixOnlyTheFirst) {
    printer.Ativar();
    // The fifth argument is the copy count. Two copies of "<n>x" go out and only the first carries
    // the prefix. Zero copies send nothing, so the file stays at 13 bytes: 5 of prefix and 4 per
    // copy.
    printer.Imprimir("<n>x", false, true, true, 2);
    EXPECT_BYTES(Enviado(), Hex("1B 32 1B 74 02 1B 21 08 78 1B 21 08 78"));
    printer.Imprimir("nada", false, true, true, 0);
    EXPECT_EQ(Enviado().size(), 13u);
}

TEST_F(PosPrinterTest, LineEndOptionsAndNoDecoding) {
    printer.Ativar();
    printer.Inicializar();
    printer.ImprimirLinha("a");
    // ImprimirLinha adds a line feed, and the first true flag does the same here. With tags and
    // conversion off, "<n>" stays as text and ç goes out as its single byte E7.
    printer.Imprimir("<n>ç", true, false, false,
                     1);  // tags and conversion off: "ANSI" bytes
    EXPECT_BYTES(Enviado(), Hex("1B 32 1B 74 02 61 0A 3C 6E 3E E7 0A"));
}

// Code pages 437, 852 and 860: a character the page lacks and a stray byte are one "?" each, and
// nothing after them is lost.
TEST_F(PosPrinterTest, OtherCodePagesMarkWhatTheyLackAndLoseNothing) {
    // In page 437, ç maps to 87, so only the two later characters are replaced, and A still
    // arrives as 41.
    printer.SetPaginaDeCodigo(TPdvPosPaginaCodigo::pc437);
    EXPECT_BYTES(Imprimir("ç€\xC3"
                          "A"),
                 Hex("87 3F 3F 41"));
}

TEST_F(PosPrinterTest, PrintingWhileInactiveFailsAndEmptiesTheBuffer) {
    printer.Buffer().Add("perdida");
    // The buffer is cleared although nothing was sent, so a failed job does not come back with the
    // next one.
    EXPECT_EQ(Mensagem([&] { printer.Imprimir(); }), "Não está Ativo");
    EXPECT_EQ(printer.Buffer().Count(), 0u);
}

TEST_F(PosPrinterTest, CommandsAndTheInitialisationRule) {
    printer.Ativar();
    // ImprimirCmd sends raw bytes. Inicializar then adds the prefix, and PularLinhas(2) plus
    // PularLinhas() with 3 lines between receipts give five space-LF pairs. The full cut takes at
    // least half a second, true asks for a partial cut, and drawer 2 uses the second pin with
    // default timings.
    printer.ImprimirCmd(Hex("1B 40"));  // exactly Zera: never prefixed
    EXPECT_FALSE(printer.Inicializada());
    EXPECT_BYTES(Enviado(), Hex("1B 40"));
    printer.Inicializar();
    printer.PularLinhas(2);
    printer.PularLinhas();  // LinhasEntreCupons
    const auto inicio = std::chrono::steady_clock::now();
    printer.CortarPapel();
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(500));
    printer.CortarPapel(true);
    printer.AbrirGaveta(2);
    EXPECT_BYTES(Enviado(), Hex("1B 40 1B 32 1B 74 02 20 0A 20 0A 20 0A 20 0A 20 0A "
                                "1D 56 00 1D 56 01 1B 70 01 32 C8"));
}

TEST_F(PosPrinterTest, ZerarAndReset) {
    printer.Ativar();
    Imprimir("<n></fb>");
    const size_t antes = Enviado().size();
    // Zerar sends the reset plus initialisation and returns to plain normal. Reset sends only 1B
    // 40 and marks the printer uninitialised; it drops bold but keeps font B. The job between them
    // needs no prefix because Zerar has initialised.
    printer.Zerar();
    EXPECT_TRUE(printer.Inicializada());
    EXPECT_EQ(printer.FonteStatus(), TPdvPosFonteStatus{TPdvPosTipoFonte::ftNormal});
    printer.Imprimir("</fb><n>");
    printer.Reset();
    EXPECT_FALSE(printer.Inicializada());
    EXPECT_EQ(printer.FonteStatus(),
              (TPdvPosFonteStatus{TPdvPosTipoFonte::ftNormal, TPdvPosTipoFonte::ftFonteB}));
    EXPECT_BYTES(Enviado().substr(antes), Hex("1B 40 1B 32 1B 74 02 1B 4D 01 1B 21 08 1B 40"));
}

TEST_F(PosPrinterTest, CutTagsFollowTheSettings) {
    // </corte_parcial> always cuts partially, while </corte> follows TipoCorte. With CortaPapel
    // off, even </corte_total> only feeds the lines between receipts.
    EXPECT_BYTES(Imprimir("</corte_parcial>"), Hex("20 0A 20 0A 20 0A 1D 56 01"));
    printer.SetTipoCorte(TPdvPosTipoCorte::ctParcial);
    EXPECT_BYTES(Imprimir("</corte>"), Hex("20 0A 20 0A 20 0A 1D 56 01"));
    printer.SetCortaPapel(false);
    printer.SetLinhasEntreCupons(1);
    EXPECT_BYTES(Imprimir("</corte_total>"), Hex("20 0A"));
}

// Every settings block prints nothing and sets its own field, each to a value no other case uses.
TEST_F(PosPrinterTest, SettingsBlocksSetTheirOwnField) {
    // Each row gives a tag, a value and a getter for the field that tag must set.
    const struct {
        const char* tag;
        int valor;
        std::function<int()> campo;
    } casos[] = {
        {"qrcode_tipo", 1, [&] { return printer.ConfigQRCode().Tipo; }},
        {"qrcode_largura", 7, [&] { return printer.ConfigQRCode().LarguraModulo; }},
        {"qrcode_error", 3, [&] { return printer.ConfigQRCode().ErrorLevel; }},
        {"barra_largura", 4, [&] { return printer.ConfigBarras().LarguraLinha; }},
        {"barra_altura", 81, [&] { return printer.ConfigBarras().Altura; }},
        {"mp_direcao", 2, [&] { return static_cast<int>(printer.ConfigModoPagina().Direcao); }},
        {"mp_esquerda", 11, [&] { return printer.ConfigModoPagina().Esquerda; }},
        {"mp_topo", 12, [&] { return printer.ConfigModoPagina().Topo; }},
        {"mp_largura", 13, [&] { return printer.ConfigModoPagina().Largura; }},
        {"mp_altura", 14, [&] { return printer.ConfigModoPagina().Altura; }},
        {"mp_espaco", 15, [&] { return printer.ConfigModoPagina().EspacoEntreLinhas; }},
        {"logo_kc1", 48, [&] { return printer.ConfigLogo().KeyCode1; }},
        {"logo_kc2", 49, [&] { return printer.ConfigLogo().KeyCode2; }},
        {"logo_fatorx", 5, [&] { return printer.ConfigLogo().FatorX; }},
        {"logo_fatory", 6, [&] { return printer.ConfigLogo().FatorY; }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tag);
        const std::string tag = c.tag;
        // Settings blocks are consumed by the printer, so the job must send no bytes.
        EXPECT_BYTES(Imprimir("<" + tag + ">" + std::to_string(c.valor) + "</" + tag + ">"), "");
        EXPECT_EQ(c.campo(), c.valor);
    }
}

TEST_F(PosPrinterTest, SettingsAreBounded) {
    const struct {
        int valor;
        int colunas;
        int linhas;
        int espaco;
    } casos[] = {{-5, 0, 0, 0}, {100000, 255, 100, 255}, {300, 255, 100, 255}, {42, 42, 42, 42}};
    for (const auto& c : casos) {
        printer.SetColunasFonteNormal(c.valor);
        printer.SetLinhasEntreCupons(c.valor);
        printer.SetEspacoEntreLinhas(c.valor);
        EXPECT_EQ(printer.ColunasFonteNormal(), c.colunas) << c.valor;
        EXPECT_EQ(printer.LinhasEntreCupons(), c.linhas) << c.valor;
        EXPECT_EQ(printer.EspacoEntreLinhas(), c.espaco) << c.valor;
    }
    // With zero columns, rules and aligned blocks have no room and print nothing.
    printer.SetColunasFonteNormal(-1);
    EXPECT_BYTES(Imprimir("</linha_dupla><ce>ab</ce>"), "");
    // Out-of-range QR settings are clamped: type 0 rises to 1, width 40 drops to 16 and error
    // level 9 drops to 3.
    printer.SetConfigQRCode({0, 40, 9});
    EXPECT_EQ(printer.ConfigQRCode().Tipo, 1);
    EXPECT_EQ(printer.ConfigQRCode().LarguraModulo, 16);
    EXPECT_EQ(printer.ConfigQRCode().ErrorLevel, 3);
}

TEST_F(PosPrinterTest, ColumnsPerFont) {
    // Condensed columns are the normal count divided by 0.75 and rounded down, so 40 gives 53;
    // expanded columns are half the normal count. The text model keeps 40 for both.
    const std::tuple<int, int, int> casos[] = {{48, 64, 24}, {42, 56, 21}, {40, 53, 20}};
    for (const auto& [normal, condensada, expandida] : casos) {
        printer.SetColunasFonteNormal(normal);
        EXPECT_EQ(printer.ColunasFonteCondensada(), condensada);
        EXPECT_EQ(printer.ColunasFonteExpandida(), expandida);
    }
    printer.SetModelo(TPdvPosPrinterModelo::ppTexto);
    EXPECT_EQ(printer.ColunasFonteCondensada(), 40);
    EXPECT_EQ(printer.ColunasFonteExpandida(), 40);
}

TEST_F(PosPrinterTest, DefaultsAfterConstruction) {
    TPdvPosPrinter novo;
    EXPECT_EQ(novo.Modelo(), TPdvPosPrinterModelo::ppTexto);
    EXPECT_EQ(novo.PosPrinter().ModeloStr(), "Texto");
    EXPECT_EQ(novo.PaginaDeCodigo(), TPdvPosPaginaCodigo::pc850);
    EXPECT_EQ(novo.ColunasFonteNormal(), 48);
    EXPECT_EQ(novo.LinhasEntreCupons(), 0);
    EXPECT_TRUE(novo.CortaPapel());
    EXPECT_EQ(novo.TipoCorte(), TPdvPosTipoCorte::ctTotal);
    EXPECT_TRUE(novo.TraduzirTags());
    EXPECT_FALSE(novo.IgnorarTags());
    // The printer gives its device a 300 ms timeout, not the bare device's 3000.
    EXPECT_EQ(novo.Device().TimeOutMilissegundos(), 300);
    EXPECT_EQ(novo.ConfigQRCode().Tipo, 2);
    EXPECT_EQ(novo.ConfigQRCode().LarguraModulo, 4);
    EXPECT_EQ(novo.ConfigLogo().KeyCode1, 32);
    EXPECT_EQ(novo.ConfigGaveta().TempoOFF, 200);
    EXPECT_EQ(novo.FonteStatus(), TPdvPosFonteStatus{TPdvPosTipoFonte::ftNormal});
    EXPECT_EQ(novo.Alinhamento(), TPdvPosTipoAlinhamento::alEsquerda);
    EXPECT_FALSE(novo.Ativo());
    EXPECT_FALSE(novo.Inicializada());
}

TEST_F(PosPrinterTest, VocabularyInOrderWithHelp) {
    std::vector<std::string> tags;
    // The list has 78 entries in a fixed order, and <qrcode> appears twice, at 51 and 56. With
    // help, each entry is the tag, " - " and its description.
    printer.RetornarTags(tags, false);
    ASSERT_EQ(tags.size(), 78u);
    EXPECT_EQ(tags.front(), "<e>");
    EXPECT_EQ(tags[32], "</reset>");
    EXPECT_EQ(tags[33], "<ad>");
    EXPECT_EQ(tags[36], "<ean8>");
    EXPECT_EQ(tags[51], "<qrcode>");
    EXPECT_EQ(tags[56], "<qrcode>");
    EXPECT_EQ(tags.back(), "<ignorar_tags>");
    printer.RetornarTags(tags, true);
    EXPECT_EQ(tags[24], "</corte> - Efetua Corte, conforme configuração de \"TipoCorte\"");
    EXPECT_EQ(tags[56], "<qrcode> - Bloco - Imprime QRCode de acordo com \"ConfigQRCode\"");
    EXPECT_EQ(tags[38],
              "<std> - Bloco - Cod.Barras \"Standard 2 of 5\" - apenas "
              "números, tamanho livre");
}

TEST_F(PosPrinterTest, ImprimirTagsPrintsTheNamesLiterally) {
    printer.Ativar();
    // The list prints after reset and initialisation, in condensed font, each tag as literal text
    // rather than a command. The descriptions go through code page 850, and the job ends with 3
    // fed lines and the full cut.
    printer.ImprimirTags();
    const std::string bytes = Enviado();
    EXPECT_EQ(
        bytes.rfind(Hex("1B 40 1B 32 1B 74 02 1B 21 01") + Hex("0A") + "<e> - Liga Expandido\n", 0),
        0u);
    EXPECT_NE(bytes.find("</zera> - Reseta as configura\x87\xE4"
                         "es"),
              std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 10), Hex("0A 20 0A 20 0A 20 0A 1D 56 00"));
}

TEST_F(PosPrinterTest, ControlePortaReopensThePortAndReinitialises) {
    // With ControlePorta on, the printer opens the device for each job and closes it after, while
    // its own Ativo stays true. Each reopening empties the file port, so each read shows only the
    // last job, and Inicializada stays false, so each job gets the prefix again.
    printer.SetControlePorta(true);
    printer.Imprimir("a");  // activates on its own
    EXPECT_TRUE(printer.Ativo());
    EXPECT_FALSE(printer.Device().Ativo());
    EXPECT_FALSE(printer.Inicializada());
    EXPECT_BYTES(Enviado(), Hex("1B 32 1B 74 02 61"));
    // Each write activates the file port again, which starts the file anew.
    printer.Imprimir("b");
    EXPECT_BYTES(Enviado(), Hex("1B 32 1B 74 02 62"));
}

TEST_F(PosPrinterTest, AutomaticPrintOverTheBufferSize) {
    printer.Ativar();
    printer.Inicializar();
    // With LinhasBuffer at 2, the third Add prints at once. The lines are joined by LF with no LF
    // at the end, and the buffer is emptied.
    printer.SetLinhasBuffer(2);
    printer.Buffer().Add("1");
    printer.Buffer().Add("2");
    EXPECT_BYTES(Enviado(), Hex("1B 32 1B 74 02"));
    printer.Buffer().Add("3");
    EXPECT_BYTES(Enviado(), Hex("1B 32 1B 74 02 31 0A 32 0A 33"));
    EXPECT_EQ(printer.Buffer().Count(), 0u);
}

TEST_F(PosPrinterTest, HandlerMayTakeTheBytes) {
    std::vector<std::string> recebidos;
    // Setting tratado keeps the bytes away from the device. The whole job, prefix included,
    // arrives in a single call.
    printer.OnEnviarStringDevice = [&](const std::string& bytes, bool& tratado) {
        recebidos.push_back(bytes);
        tratado = true;
    };
    printer.Ativar();
    printer.Imprimir("x");
    EXPECT_EQ(recebidos, std::vector<std::string>{Hex("1B 32 1B 74 02 78")});
    EXPECT_EQ(Enviado(), "");
}

TEST_F(PosPrinterTest, ModelChange) {
    printer.Ativar();
    // Changing the model deactivates the printer. ppEscBematech falls back to the ESC/POS model.
    // ppExterno needs SetModeloExterno first, and PosPrinter() then returns that very object.
    printer.SetModelo(TPdvPosPrinterModelo::ppEscPosEpson);
    EXPECT_FALSE(printer.Ativo());
    EXPECT_EQ(printer.PosPrinter().ModeloStr(), "EscPosEpson");
    EXPECT_EQ(printer.TagsNaoSuportadas(), (std::vector<std::string>{"<msi>", "<i>", "</i>"}));
    printer.SetModelo(TPdvPosPrinterModelo::ppEscBematech);  // falls back to ESC/POS
    EXPECT_EQ(printer.PosPrinter().ModeloStr(), "EscPosEpson");
    EXPECT_EQ(Mensagem([&] { printer.SetModelo(TPdvPosPrinterModelo::ppExterno); }),
              "Nenhum Modelo Externo atribuído");
    TPdvPosPrinterClass externo;
    printer.SetModeloExterno(&externo);
    printer.SetModelo(TPdvPosPrinterModelo::ppExterno);
    EXPECT_EQ(&printer.PosPrinter(), &externo);
    printer.SetModelo(TPdvPosPrinterModelo::ppEscDiebold);
    EXPECT_EQ(printer.PosPrinter().ModeloStr(), "EscDiebold");
}

TEST_F(PosPrinterTest, Pictures) {
    // An 8x2 monochrome BMP (bottom-up rows, palette black then white): top row
    // 0F, bottom F0.
    const std::string bmp =
        Hex("42 4D 46 00 00 00 00 00 00 00 3E 00 00 00 28 00 "
            "00 00 08 00 00 00 02 00 00 00 01 00 01 "
            "00 00 00 00 00 08 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "FF FF FF 00 F0 00 00 00 0F 00 00 00");
    support::WriteFile(dir.File("logo.bmp"), bmp);
    const std::string raster = Hex("1D 76 30 00 01 00 02 00 F0 0F");
    // The same 8x2 picture is given as a file path, as Base64 with spaces around it, and as Base64
    // broken by CR LF and a tab. Every form yields the same raster, one byte per row.
    EXPECT_BYTES(Imprimir("<bmp>" + dir.File("logo.bmp") + "</bmp>"), raster);
    EXPECT_BYTES(Imprimir("<bmp> "
                          "Qk1GAAAAAAAAAD4AAAAoAAAACAAAAAIAAAABAAEAAAAAAAgAAAAAAAAAAAAA"
                          "AAAAAAAAAAAAAAAAAP///wDwAAAADwAAAA== </bmp>"),
                 raster);
    // Broken over lines, and without the padding, which Base64 allows to leave out.
    EXPECT_BYTES(Imprimir("<bmp>Qk1GAAAAAAAAAD4AAAAoAAAACAAAAAIAAAABAAEAAAAAAAgAAAAAAAAAAAAA\r\n"
                          "AAAAAAAAAAAAAAAAAP///wDwAAAA\r\n\tDwAAAA</bmp>"),
                 raster);
    EXPECT_EQ(Mensagem([&] { Imprimir("<bmp>/nao/existe.bmp</bmp>"); }),
              "Arquivo: /nao/existe.bmp não encontrado");
    // A directory is reported as not found, like a missing file.
    EXPECT_EQ(Mensagem([&] { Imprimir("<bmp>" + dir.path().string() + "</bmp>"); }),
              "Arquivo: " + dir.path().string() + " não encontrado");
    // A file larger than any receipt picture is refused before it is decoded.
    support::WriteFile(dir.File("enorme.bmp"), "BM" + std::string(9 << 20, '\0'));
    EXPECT_EQ(Mensagem([&] { Imprimir("<bmp>" + dir.File("enorme.bmp") + "</bmp>"); }),
              "Imagem BMP grande demais: " + dir.File("enorme.bmp"));
    support::WriteFile(dir.File("texto.bmp"), "BM nada");
    EXPECT_EQ(Mensagem([&] { Imprimir("<bmp>" + dir.File("texto.bmp") + "</bmp>"); }),
              "Imagem BMP inválida: não é um arquivo BMP");
}

TEST_F(PosPrinterTest, TraceShowsTranslations) {
    // Tag translations, the bytes handed to the device and the device's own trace lines all go to
    // the one file.
    printer.SetArqLOG(dir.File("trace.log"));
    std::vector<std::string> linhas;
    Imprimir("<n>x");
    const std::string trace = support::ReadFile(dir.File("trace.log"));
    EXPECT_NE(trace.find(" - TraduzirTag(<n>) -> [ESC]![BS]\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("ATIVAR - "), std::string::npos);
    EXPECT_NE(trace.find(" - EnviarStringDevice([ESC]![BS]x)"), std::string::npos);
    EXPECT_NE(trace.find(" EnviaString: [ESC]![BS]x"),
              std::string::npos);  // the device's line

    printer.OnGravarLog = [&](const std::string& linha, bool& tratado) {
        linhas.push_back(linha);
        tratado = true;
    };
    const size_t antes = support::ReadFile(dir.File("trace.log")).size();
    // Once OnGravarLog sets tratado, the line goes only to the handler and never reaches the file.
    printer.Imprimir("</n>");
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "TraduzirTag(</n>) -> [ESC]![NUL]"),
              linhas.end());
    EXPECT_EQ(support::ReadFile(dir.File("trace.log")).find("TraduzirTag(</n>)", antes),
              std::string::npos);
    printer.OnGravarLog = nullptr;  // `linhas` goes before the printer
}

TEST_F(PosPrinterTest, StatusCannotBeReadFromAFile) {
    // With VerificarImpressora on, a job on a file port fails with the port's type in the message.
    // The ppEscDiebold info needs no query, so LerInfoImpressora still answers.
    printer.SetVerificarImpressora(true);
    printer.Ativar();
    EXPECT_EQ(Mensagem([&] { printer.Imprimir("x"); }),
              "Leitura de Informações não disponível na porta: dtFile");
    EXPECT_EQ(printer.LerInfoImpressora(), "Fabricante=Diebold");
}

TEST_F(PosPrinterTest, ActivationChecksWhatIsBehindThePort) {
    // Each refusal has its own message: a serial adapter is not a printer, a bare DLL port finds
    // no library, and an unsupported brand is named.
    if (platform::kPathSeparator == '\\') {
        GTEST_SKIP() << "what is behind a USB port is read from Linux's sysfs (faked here with "
                        "symbolic links); Windows has neither, and its USB ports are not "
                        "identified yet";
    }
    testbytes::SysfsFalso sysfs;
    // The fake tree is applied to the printer's own device, the one the detection reads.
    sysfs.Aplicar(printer.Device());
    // Known hardware that is not a receipt printer is refused.
    printer.SetPorta("/dev/ttyUSB0");
    EXPECT_EQ(Mensagem([&] { printer.Ativar(); }),
              "Porta: /dev/ttyUSB0 não está conectada a uma Impressora");
    // A known printer chooses the model of its protocol before the port is opened.
    printer.SetPorta("/dev/usb/lp0");
    // Detection switches the model before the port is opened, so the error from opening is ignored
    // here.
    Mensagem([&] { printer.Ativar(); });
    EXPECT_EQ(printer.Modelo(), TPdvPosPrinterModelo::ppEscPosEpson);
    // Vendor printer libraries ("DLL" ports) do not exist on this platform.
    printer.SetPorta("DLL");
    EXPECT_EQ(Mensagem([&] { printer.Ativar(); }), "Nenhuma biblioteca de modo USB encontrada");
    printer.SetPorta("DLL:Elgin");
    EXPECT_EQ(Mensagem([&] { printer.Ativar(); }), "Marca Elgin, não tem suporte em modo USB");
    printer.SetPorta("");
    EXPECT_EQ(Mensagem([&] { printer.Ativar(); }), "Porta não definida");
    EXPECT_FALSE(printer.Ativo());
}

TEST_F(PosPrinterTest, NullPortPrintsNothing) {
    // On the NULL port the job succeeds, nothing is written, and the printer stays active.
    printer.SetPorta("NULL");
    printer.Ativar();
    printer.Imprimir("x");
    EXPECT_TRUE(printer.Ativo());
}

}  // namespace
