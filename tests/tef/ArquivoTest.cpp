/*
 * Google Test cases for the TEF exchange-file classes: TPdvTEFLinha parses and rebuilds one
 * "NNN-NNN = value" line, TPdvTEFArquivo keeps such lines as a key-ordered list with one line per
 * key and reads and writes files, and tef::ArquivoExiste tells regular files from folders. The
 * tests pin the exact text forms, Windows-1252 with CRLF on write, the encodings and line endings
 * accepted on read, and the EPdvTEFArquivo messages for missing, oversized and unwritable files.
 * Each file test works in its own TempDir.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/CaseName.h"
#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFArquivo.h"

namespace {

using support::ReadFile;
using support::WriteFile;

TEST(NomeCampo, PadsIdentificationAndSequence) {
    // Both numbers are zero-padded to three digits; a wider number is written in full, as 1000
    // shows.
    EXPECT_EQ(NomeCampo(1, 0), "001-000");
    EXPECT_EQ(NomeCampo(29, 12), "029-012");
    EXPECT_EQ(NomeCampo(999, 999), "999-999");
    EXPECT_EQ(NomeCampo(1000, 5), "1000-005");
}

// One parse case: the input line, whether it is a field, and the expected identification, sequence
// and value; name becomes the test's name through CaseName.
struct LinhaCaso {
    std::string name;
    std::string linha;
    bool campo;
    int identificacao, sequencia;
    std::string valor;
};

class LinhaParse : public testing::TestWithParam<LinhaCaso> {};

TEST_P(LinhaParse, SplitsKeyAndValue) {
    const LinhaCaso& c = GetParam();
    TPdvTEFLinha linha;
    linha.SetLinha(c.linha);
    EXPECT_EQ(linha.EhCampo(), c.campo);
    EXPECT_EQ(linha.Identificacao(), c.identificacao);
    EXPECT_EQ(linha.Sequencia(), c.sequencia);
    EXPECT_EQ(linha.Informacao().AsString(), c.valor);
    // Linha gives back the held text unchanged, also for lines that are not fields.
    EXPECT_EQ(linha.Linha(), c.linha);
}

// By these cases the value starts after "= " and keeps its trailing blanks and any later " = ", a
// bare "=" at the end gives an empty value, a non-numeric key is still a field with 0 and 0, and
// "999-999=0", with no blanks round the sign, is no field.
INSTANTIATE_TEST_SUITE_P(
    Linhas, LinhaParse,
    testing::Values(LinhaCaso{"Field", "003-000 = 2590", true, 3, 0, "2590"},
                    LinhaCaso{"ValueKeepsItsBlanks", "029-001 = \"  TOTAL  \" ", true, 29, 1,
                              "\"  TOTAL  \" "},
                    LinhaCaso{"EqualsAtTheEndIsAnEmptyValue", "009-000 =", true, 9, 0, ""},
                    LinhaCaso{"EqualsInTheValue", "030-000 = A = B", true, 30, 0, "A = B"},
                    LinhaCaso{"FourDigitIdentification", "1000-005 = x", true, 1000, 5, "x"},
                    LinhaCaso{"KeyThatIsNotANumber", "abc-def = x", true, 0, 0, "x"},
                    LinhaCaso{"NoEqualsSign", "999-999=0", false, 0, 0, ""},
                    LinhaCaso{"Empty", "", false, 0, 0, ""}),
    support::CaseName());

// With no line held, Chave and Linha are built from the parts, 12 and 3 giving "012-003"; a line
// set afterwards supplies the key instead.
TEST(TPdvTEFLinha, PartsFormTheLineWhenNoTextIsHeld) {
    TPdvTEFLinha linha;
    linha.SetIdentificacao(12);
    linha.SetSequencia(3);
    linha.Informacao().SetAsString("77");
    EXPECT_EQ(linha.Chave(), "012-003");
    EXPECT_EQ(linha.Linha(), "012-003 = 77");
    linha.SetLinha("001-000 = 5");
    EXPECT_EQ(linha.Chave(), "001-000");
}

// Lines come out in key order whatever the order of writing; writing a key again replaces its
// value, and an empty value removes the line.
TEST(TPdvTEFArquivo, KeepsFieldsInKeyOrderOnceEach) {
    TPdvTEFArquivo arq;
    arq.GravaInformacao(999, 999, "0");
    arq.GravaInformacao(3, 0, "2590");
    arq.GravaInformacao(0, 0, "CRT");
    arq.GravaInformacao(29, 2, "b");
    arq.GravaInformacao(29, 1, "a");
    arq.GravaInformacao(3, 0, "100");  // the second value replaces the first
    EXPECT_EQ(arq.Conteudo(),
              (std::vector<std::string>{"000-000 = CRT", "003-000 = 100", "029-001 = a",
                                        "029-002 = b", "999-999 = 0"}));
    arq.GravaInformacao(29, 1, "");  // empty removes
    EXPECT_EQ(arq.AchaLinha(29, 1), -1);
    // AchaLinha gives the index in that order: once 029-001 is gone, 029-002 follows 000-000 and
    // 003-000 at index 2.
    EXPECT_EQ(arq.AchaLinha(29, 2), 2);
    // The key as text "029-002" addresses the same line as (29, 2).
    arq.GravaInformacao("029-002", "c");
    EXPECT_EQ(arq.LeInformacao(29, 2).AsString(), "c");
    // 000-000, 003-000, 029-002 and 999-999 remain.
    EXPECT_EQ(arq.Count(), 4);

    // A line equal to one already there but for the letter case is not added again.
    EXPECT_TRUE(arq.AdicionaLinha("040-000 = Visa"));
    // Returns false for a line equal to one held but for letter case, adding nothing.
    EXPECT_FALSE(arq.AdicionaLinha("040-000 = VISA"));
    EXPECT_EQ(arq.Count(), 5);
}

// An absent key reads as a line carrying that identification with a single blank as its value,
// which AsInteger reads as 0.
TEST(TPdvTEFArquivo, AbsentFieldReadsAsOneBlank) {
    TPdvTEFArquivo arq;
    arq.GravaInformacao(1, 0, "5");
    const TPdvTEFLinha& linha = arq.LeLinha(2, 0);
    EXPECT_EQ(linha.Identificacao(), 2);
    EXPECT_EQ(linha.Informacao().AsString(), " ");
    EXPECT_EQ(arq.LeInformacao(2, 0).AsInteger(), 0);
    EXPECT_EQ(arq.LeInformacao(1, 0).AsInteger(), 5);
}

// The key is matched as exact text: "001-0000" neither answers (1, 0) nor (100, 0), whose key is
// "100-000".
TEST(TPdvTEFArquivo, KeyMatchIsExact) {
    TPdvTEFArquivo arq;
    arq.AdicionaLinha("001-0000 = x");
    arq.AdicionaLinha("001-000 = y");
    EXPECT_EQ(arq.LeInformacao(1, 0).AsString(), "y");
    EXPECT_EQ(arq.AchaLinha(100, 0), -1);
}

// CR and LF each become a blank, so "\r\n" leaves two blanks and the value cannot start a line of
// its own; ã and € are kept, while 日, outside Windows-1252, becomes "?".
TEST(TPdvTEFArquivo, ValueIsKeptOnOneLineInTheFilesCodePage) {
    TPdvTEFArquivo arq;
    arq.GravaInformacao(30, 0, "PAGO\r\n009-000 = 0");
    arq.GravaInformacao(31, 0, "Cartão € 日");
    EXPECT_EQ(arq.Conteudo(),
              (std::vector<std::string>{"030-000 = PAGO  009-000 = 0", "031-000 = Cartão € ?"}));
}

TEST(TPdvTEFArquivo, WritesWindows1252WithCrLf) {
    support::TempDir dir;
    TPdvTEFArquivo arq;
    arq.GravaInformacao(0, 0, "CRT");
    arq.GravaInformacao(31, 0, "Não");
    arq.GravarArquivo(dir.File("a.txt"));
    // ã is written as the single byte 0xE3 and each line ends with CRLF.
    EXPECT_EQ(ReadFile(dir.File("a.txt")), "000-000 = CRT\r\n031-000 = N\xE3o\r\n");
    // Writing with the second argument true gives the same bytes and, as checked next, leaves no
    // other file in the folder.
    arq.GravarArquivo(dir.File("a.txt"), true);
    EXPECT_EQ(ReadFile(dir.File("a.txt")), "000-000 = CRT\r\n031-000 = N\xE3o\r\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// With no lines the write leaves an existing file's bytes as they were, while a file not yet there
// is created empty.
TEST(TPdvTEFArquivo, EmptyListLeavesAnExistingFileUntouched) {
    support::TempDir dir;
    WriteFile(dir.File("a.txt"), "001-000 = 1\r\n");
    TPdvTEFArquivo vazio;
    vazio.GravarArquivo(dir.File("a.txt"));
    EXPECT_EQ(ReadFile(dir.File("a.txt")), "001-000 = 1\r\n");
    vazio.GravarArquivo(dir.File("b.txt"));
    EXPECT_EQ(ReadFile(dir.File("b.txt")), "");
}

// The message is "Erro ao gravar o arquivo:", CRLF, then the path; a folder given as the target
// throws too.
TEST(TPdvTEFArquivo, WriteFailureIsAnExchangeFileError) {
    support::TempDir dir;
    TPdvTEFArquivo arq;
    arq.GravaInformacao(0, 0, "ATV");
    try {
        arq.GravarArquivo(dir.File("missing/intpos.tmp"));
        FAIL() << "wrote into a missing folder";
    } catch (const EPdvTEFArquivo& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Erro ao gravar o arquivo:\r\n" + dir.File("missing/intpos.tmp"));
    }
    std::filesystem::create_directories(dir.File("folder/inside"));
    EXPECT_THROW(arq.GravarArquivo(dir.File("folder")), EPdvTEFArquivo);
}

// A missing path and a folder both give the "não encontrado" message, and the failed read also
// empties the list filled before it.
TEST(TPdvTEFArquivo, MissingFileIsNotFoundAndLeavesTheListEmpty) {
    support::TempDir dir;
    std::filesystem::create_directory(dir.File("pasta"));
    for (const std::string& nome : {dir.File("nada.001"), dir.File("pasta")}) {
        TPdvTEFArquivo arq;
        arq.GravaInformacao(1, 0, "1");
        try {
            arq.LeArquivo(nome);
            FAIL() << nome;
        } catch (const EPdvTEFArquivo& e) {
            EXPECT_EQ(std::string(e.what()), "Arquivo: " + nome + " não encontrado");
        }
        EXPECT_EQ(arq.Count(), 0);
    }
}

// One byte over kTamanhoMaximo throws with "maior que o limite" and leaves the list empty; exactly
// kTamanhoMaximo bytes are read.
TEST(TPdvTEFArquivo, RefusesAFileAboveTheSizeBound) {
    support::TempDir dir;
    std::string grande = "000-000 = CRT\r\n";
    grande.resize(TPdvTEFArquivo::kTamanhoMaximo + 1, 'x');
    WriteFile(dir.File("grande"), grande);
    TPdvTEFArquivo arq;
    try {
        arq.LeArquivo(dir.File("grande"));
        FAIL();
    } catch (const EPdvTEFArquivo& e) {
        EXPECT_NE(std::string(e.what()).find("maior que o limite"), std::string::npos);
    }
    EXPECT_EQ(arq.Count(), 0);
    grande.resize(TPdvTEFArquivo::kTamanhoMaximo);
    WriteFile(dir.File("grande"), grande);
    arq.LeArquivo(dir.File("grande"));
    EXPECT_EQ(arq.LeInformacao(0, 0).AsString().substr(0, 3), "CRT");
}

// A named byte content for one read case.
struct Bytes {
    std::string name;
    std::string bytes;
};

class LeituraDeBytes : public testing::TestWithParam<Bytes> {};

// Every byte form must read as the same three fields; the "Mixed" case also shows that reading
// sorts the lines by key.
TEST_P(LeituraDeBytes, GivesTheSameFields) {
    support::TempDir dir;
    WriteFile(dir.File("resp.001"), GetParam().bytes);
    TPdvTEFArquivo arq;
    arq.LeArquivo(dir.File("resp.001"));
    EXPECT_EQ(arq.Conteudo(),
              (std::vector<std::string>{"000-000 = CRT", "030-000 = Não", "999-999 = 0"}));
}

// Covers CRLF, lone LF, lone CR and mixed endings in Windows-1252, UTF-8 with a byte order mark,
// and UTF-16 in both byte orders; the UTF-16 lengths are given because the literals hold nul
// bytes: 2 mark bytes plus 39 characters (14 + 14 + 11) of 2 bytes each.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, LeituraDeBytes,
    testing::Values(Bytes{"CrLf", "000-000 = CRT\r\n030-000 = N\xE3o\r\n999-999 = 0\r\n"},
                    Bytes{"LoneLf", "000-000 = CRT\n030-000 = N\xE3o\n999-999 = 0\n"},
                    Bytes{"LoneCr", "000-000 = CRT\r030-000 = N\xE3o\r999-999 = 0"},
                    Bytes{"Mixed", "999-999 = 0\n000-000 = CRT\r030-000 = N\xE3o\r\n"},
                    Bytes{"Utf8Bom",
                          "\xEF\xBB\xBF"
                          "000-000 = CRT\r\n030-000 = N\xC3\xA3o\r\n999-999 = 0\r\n"},
                    Bytes{"Utf16LeBom", std::string("\xFF\xFE"
                                                    "0\0"
                                                    "0\0"
                                                    "0\0-\0"
                                                    "0\0"
                                                    "0\0"
                                                    "0\0 \0=\0 \0C\0R\0T\0\n\0"
                                                    "0\0"
                                                    "3\0"
                                                    "0\0-\0"
                                                    "0\0"
                                                    "0\0"
                                                    "0\0 \0=\0 \0N\0\xE3\0o\0\n\0"
                                                    "9\0"
                                                    "9\0"
                                                    "9\0-\0"
                                                    "9\0"
                                                    "9\0"
                                                    "9\0 \0=\0 \0"
                                                    "0\0",
                                                    2 + 2 * 39)},
                    Bytes{"Utf16BeBom", std::string("\xFE\xFF"
                                                    "\0"
                                                    "0\0"
                                                    "0\0"
                                                    "0\0-\0"
                                                    "0\0"
                                                    "0\0"
                                                    "0\0 \0=\0 \0C\0R\0T\0\n"
                                                    "\0"
                                                    "0\0"
                                                    "3\0"
                                                    "0\0-\0"
                                                    "0\0"
                                                    "0\0"
                                                    "0\0 \0=\0 \0N\0\xE3\0o\0\n"
                                                    "\0"
                                                    "9\0"
                                                    "9\0"
                                                    "9\0-\0"
                                                    "9\0"
                                                    "9\0"
                                                    "9\0 \0=\0 \0"
                                                    "0",
                                                    2 + 2 * 39)}),
    support::CaseName());

// Only regular files count: a folder, a missing path and an empty path all give false.
TEST(ArquivoExiste, FoldersDoNotCount) {
    support::TempDir dir;
    WriteFile(dir.File("f"), "x");
    std::filesystem::create_directory(dir.File("d"));
    EXPECT_TRUE(tef::ArquivoExiste(dir.File("f")));
    EXPECT_FALSE(tef::ArquivoExiste(dir.File("d")));
    EXPECT_FALSE(tef::ArquivoExiste(dir.File("nada")));
    EXPECT_FALSE(tef::ArquivoExiste(""));
}

}  // namespace
