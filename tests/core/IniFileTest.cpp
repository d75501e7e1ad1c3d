#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/TFuncoes.h"
#include "platform/Paths.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
  protected:
    support::TempDir dir_;
    const std::string ini_ = dir_.File("CONFIG.ini");
};

TEST_F(IniFileTest, ReadingAMissingFileGivesEmptyAndCreatesNothing) {
    EXPECT_EQ(TFuncoes::IniFileReadString(ini_, "IMPRESSORA", "NOME"), "");
    EXPECT_FALSE(fs::exists(ini_));
}

TEST_F(IniFileTest, WritingCreatesFileSectionAndKey) {
    TFuncoes::IniFileWriteString(ini_, "IMPRESSORA", "NOME", "Zebra ZD220");
    EXPECT_EQ(support::ReadFile(ini_), "[IMPRESSORA]\r\nNOME=Zebra ZD220\r\n");
    TFuncoes::IniFileWriteString(ini_, "IMPRESSORA", "LARGURA", "80");
    EXPECT_EQ(support::ReadFile(ini_), "[IMPRESSORA]\r\nNOME=Zebra ZD220\r\nLARGURA=80\r\n");
    EXPECT_EQ(TFuncoes::IniFileReadString(ini_, "IMPRESSORA", "LARGURA"), "80");
}

TEST_F(IniFileTest, ReadsAHandWrittenWindows1252File) {
    support::WriteFile(ini_,
                       "; preparado na instala\xE7\xE3o\r\n"
                       "[TEF]\r\n"
                       "PATH = C:\\TEF_DIAL\r\n"
                       "PATH_GP=C:\\TEF_DIAL\\Gerenciador Padr\xE3o.exe\r\n"
                       "\r\n"
                       "[POS_PRINTER]\r\n"
                       "PORTA=\"COM1\"\r\n"
                       "COLUNAS=48\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"TEF", "PATH", "C:\\TEF_DIAL"},
        {"tef", "path_gp", "C:\\TEF_DIAL\\Gerenciador Padrão.exe"},  // names in any case
        {"Pos_Printer", "Porta", "COM1"},                            // quotes dropped
        {"POS_PRINTER", "COLUNAS", "48"},
        {"POS_PRINTER", "LINHAS_CUPONS", ""},  // missing key
        {"IMPRESSORA", "NOME", ""},            // missing section
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TFuncoes::IniFileReadString(ini_, c.section, c.key), c.value)
            << c.section << "/" << c.key;
    }
}

TEST_F(IniFileTest, WriteKeepsTheRestOfTheFileAndWritesWindows1252) {
    const std::string rest =
        "; coment\xE1rio do instalador\r\n"
        "[TEF]\r\n"
        "PATH = C:\\TEF_DIAL\r\n"
        "\r\n"
        "[impressora]\r\n";
    support::WriteFile(ini_, "\xEF\xBB\xBF" + rest + "nome=Antiga\r\nALTURA=50\r\nsem igual\r\n");
    TFuncoes::IniFileWriteString(ini_, "IMPRESSORA", "NOME", "Impressão térmica");
    EXPECT_EQ(support::ReadFile(ini_),
              "\xEF\xBB\xBF" + rest + "nome=Impress\xE3o t\xE9rmica\r\nALTURA=50\r\nsem igual\r\n");
    EXPECT_EQ(TFuncoes::IniFileReadString(ini_, "Impressora", "Nome"), "Impressão térmica");
}

// The new text goes to a new file that takes the old one's name: whoever has the old file open
// keeps reading all of it, and no half-written file ever carries the name.
TEST_F(IniFileTest, WriteReplacesTheFileWhole) {
    support::WriteFile(ini_, "[S]\r\nK=1\r\n");
    fs::permissions(ini_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::ifstream old(ini_, std::ios::binary);
    if (platform::kPathSeparator == '\\') {
        // Windows renames nothing over a file another program holds open without sharing its
        // deletion (as this stream does): the write is an error, and the old file stays whole.
        EXPECT_THROW(TFuncoes::IniFileWriteString(ini_, "S", "K", "2"), EInOutError);
        EXPECT_EQ(support::ReadFile(ini_), "[S]\r\nK=1\r\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1)
            << "a temporary file was left behind";
        return;
    }
    TFuncoes::IniFileWriteString(ini_, "S", "K", "2");

    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "[S]\r\nK=1\r\n");
    EXPECT_EQ(support::ReadFile(ini_), "[S]\r\nK=2\r\n");
    EXPECT_EQ(fs::status(ini_).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1)
        << "a temporary file was left behind";
}

TEST_F(IniFileTest, LongValuesAreCutOnReading) {
    const std::string value(3000, 'v');
    TFuncoes::IniFileWriteString(ini_, "S", "K", value);
    EXPECT_EQ(TFuncoes::IniFileReadString(ini_, "S", "K"), value.substr(0, 2047));
}

TEST_F(IniFileTest, WriteIntoAMissingFolderIsAnError) {
    const std::string path = dir_.File("nao-existe/CONFIG.ini");
    EXPECT_THROW(TFuncoes::IniFileWriteString(path, "IMPRESSORA", "NOME", "x"), EInOutError);
    EXPECT_FALSE(fs::exists(dir_.File("nao-existe")));
}

// A line break in a name or value would add lines of its own to the file.
TEST_F(IniFileTest, LineBreaksAreRefusedAndTheFileIsKept) {
    support::WriteFile(ini_, "[S]\r\nK=1\r\n");
    const char* bad[][3] = {{"S", "K", "2\r\nSENHA=x"}, {"S", "K\nX", "2"}, {"S\r\n[T]", "K", "2"}};
    for (const auto& b : bad) {
        EXPECT_THROW(TFuncoes::IniFileWriteString(ini_, b[0], b[1], b[2]), std::invalid_argument);
    }
    EXPECT_EQ(support::ReadFile(ini_), "[S]\r\nK=1\r\n");
}

// With TEMP unset the label settings sit beside the executable (here in the folder of the
// program's files that TALVANE_FOLDER names).
TEST(ConfigIniBesideExecutableTest, TempUnset) {
    support::TempDir folder;
    support::EnvGuard programFolder("TALVANE_FOLDER", folder.path().string());
    support::EnvGuard temp("TEMP", std::nullopt);
    const std::string path = platform::ConfigIniPath();
    ASSERT_EQ(path, folder.File("CONFIG.ini"));
    fs::remove(path);
    TFuncoes::IniFileWriteString(path, "IMPRESSORA", "ALTURA", "40");
    EXPECT_EQ(TFuncoes::IniFileReadString(platform::ConfigIniPath(), "IMPRESSORA", "ALTURA"), "40");
    EXPECT_TRUE(fs::exists(path));
    fs::remove(path);
}

}  // namespace
