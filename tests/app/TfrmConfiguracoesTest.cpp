/*
 * Tests the settings window, which edits the printer name, label width and label height kept in
 * the IMPRESSORA section of a CONFIG.ini. Each fixture points the startup paths at a file in its
 * own temporary folder. The helpers then read and write that file through gIniFile and fill fields
 * by simulated typing. Printer selection is driven from a zero-delay timer that runs inside the
 * modal dialog's event loop. A last test compares the printer list with what lpstat reports.
 */
#include "FakeDesktop.h"
#include "app/TfrmConfiguracoes.h"
#include "app/TfrmImpressoras.h"
#include "core/StartupPaths.h"
#include "core/TFuncoes.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

// Looks a child up by object name. EXPECT rather than ASSERT lets the function return a value: a
// missing child records a failure and yields nullptr.
template <typename T>
T* Componente(QWidget& janela, const char* nome) {
    T* componente = janela.findChild<T*>(QLatin1String(nome));
    EXPECT_NE(componente, nullptr) << nome;
    return componente;
}

// The settings window over a CONFIG.ini in a folder of its own.
class ConfiguracoesTest : public ::testing::Test {
  protected:
    // Runs before any window is built, so every window in the test reads the temporary CONFIG.ini.
    ConfiguracoesTest() { Usar(pasta.File("CONFIG.ini")); }
    // Restores default paths so that later tests do not keep using this fixture's soon-deleted
    // folder.
    ~ConfiguracoesTest() override { core::SetStartupPaths({}); }

    // The window reads and writes the CONFIG.ini at `arquivo`.
    static void Usar(const std::string& arquivo) {
        core::ProgramPaths caminhos;
        caminhos.configIni = arquivo;
        core::SetStartupPaths(caminhos);
    }

    std::string Ler(const char* chave) const {
        return TFuncoes::IniFileReadString(gIniFile, "IMPRESSORA", chave);
    }
    void Gravar(const char* chave, const char* valor) const {
        TFuncoes::IniFileWriteString(gIniFile, "IMPRESSORA", chave, valor);
    }
    QString Campo(TfrmConfiguracoes& janela, const char* nome) {
        return Componente<QLineEdit>(janela, nome)->text();
    }
    // The field is cleared and then typed into key by key, so its input rules apply as for a user.
    // For example, "4x0" ends up as "40".
    void Digitar(TfrmConfiguracoes& janela, const char* nome, const QString& texto) {
        QLineEdit* campo = Componente<QLineEdit>(janela, nome);
        campo->clear();
        QTest::keyClicks(campo, texto);
    }
    // Runs `agir` on the printer selection window that "..." opens.
    void EscolherImpressora(TfrmConfiguracoes& janela, std::function<void(QDialog&)> agir) {
        // Queued before the click because the click opens a modal dialog whose event loop does not
        // return. The zero-delay timer fires inside that loop, when activeModalWidget is the
        // selection window.
        QTimer::singleShot(0, [agir] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(modal, nullptr);
            agir(*modal);
            // If `agir` left the window open, rejecting it ends the modal loop so the click, and
            // the test, can go on.
            if (modal->isVisible()) {
                modal->reject();  // as the title-bar close button does
            }
        });
        QTest::mouseClick(Componente<QPushButton>(janela, "btnSelecionarImpressora"),
                          Qt::LeftButton);
    }

    support::TempDir pasta;
    FakeDesktop desktop;
};

TEST_F(ConfiguracoesTest, WithoutConfigIniShowsTheDefaults) {
    TfrmConfiguracoes janela(desktop);
    janela.show();

    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Configurações"));
    // The fixed size and title are part of what the window must show.
    EXPECT_EQ(janela.size(), QSize(320, 225));
    EXPECT_EQ(Campo(janela, "edtImpressora"), QString());
    EXPECT_EQ(Campo(janela, "edtLargura"), QStringLiteral("100"));
    EXPECT_EQ(Campo(janela, "edtAltura"), QStringLiteral("50"));
    EXPECT_EQ(janela.focusWidget(), Componente<QWidget>(janela, "btnSelecionarImpressora"));
    // Showing the defaults only reads, so no CONFIG.ini appears.
    EXPECT_FALSE(std::filesystem::exists(gIniFile));  // reading creates nothing
}

TEST_F(ConfiguracoesTest, ShowsWhatIsStoredAndDefaultsOnlyForEmptyValues) {
    // Written before the window exists, because the fields are filled from the file at
    // construction. The empty LARGURA still shows the default 100.
    Gravar("NOME", "Etiquetas Balcão");
    Gravar("LARGURA", "");
    Gravar("ALTURA", "30");
    TfrmConfiguracoes janela(desktop);
    janela.show();

    EXPECT_EQ(Campo(janela, "edtImpressora"), QStringLiteral("Etiquetas Balcão"));
    EXPECT_EQ(Campo(janela, "edtLargura"), QStringLiteral("100"));
    EXPECT_EQ(Campo(janela, "edtAltura"), QStringLiteral("30"));
}

TEST_F(ConfiguracoesTest, SavesAsTypedThenClosesAndAnEmptyWidthShowsAsDefaultAgain) {
    {
        TfrmConfiguracoes janela(desktop);
        janela.show();
        Digitar(janela, "edtImpressora", QStringLiteral("Talvane_PDF"));
        Digitar(janela, "edtLargura", QString());
        Digitar(janela, "edtAltura", QStringLiteral("4x0"));  // the letter is refused

        // Saving writes the fields, shows one message and accepts the dialog.
        QTest::mouseClick(Componente<QPushButton>(janela, "btnSalvar"), Qt::LeftButton);

        EXPECT_EQ(desktop.mensagens, QStringList{"Configurações salvas!"});
        EXPECT_FALSE(janela.isVisible());
        EXPECT_EQ(janela.result(), QDialog::Accepted);
    }
    // Read after the first window is destroyed. The empty width is stored as empty, and the
    // default appears only on display, as the second window shows.
    EXPECT_EQ(Ler("NOME"), "Talvane_PDF");
    EXPECT_EQ(Ler("LARGURA"), "");
    EXPECT_EQ(Ler("ALTURA"), "40");

    TfrmConfiguracoes janela(desktop);
    janela.show();
    EXPECT_EQ(Campo(janela, "edtLargura"), QStringLiteral("100"));
    EXPECT_EQ(Campo(janela, "edtAltura"), QStringLiteral("40"));
}

TEST_F(ConfiguracoesTest, ClosingWithoutSavingWritesNothing) {
    TfrmConfiguracoes janela(desktop);
    janela.show();
    Digitar(janela, "edtImpressora", QStringLiteral("Outra"));
    janela.close();
    EXPECT_FALSE(std::filesystem::exists(gIniFile));
}

TEST_F(ConfiguracoesTest, AFailingWriteStopsTheSaveSilentlyAndKeepsTheWindowOpen) {
    // The folder "sem-pasta" does not exist, so the write fails. The window neither reports it nor
    // creates the folder.
    Usar(pasta.File("sem-pasta/CONFIG.ini"));
    TfrmConfiguracoes janela(desktop);
    janela.show();
    Digitar(janela, "edtImpressora", QStringLiteral("Talvane_PDF"));

    QTest::mouseClick(Componente<QPushButton>(janela, "btnSalvar"), Qt::LeftButton);

    EXPECT_TRUE(desktop.mensagens.isEmpty());
    EXPECT_TRUE(janela.isVisible());
    EXPECT_EQ(Campo(janela, "edtImpressora"), QStringLiteral("Talvane_PDF"));
    EXPECT_FALSE(std::filesystem::exists(pasta.File("sem-pasta")));
}

TEST_F(ConfiguracoesTest, ThePrinterChosenFillsTheName) {
    TfrmConfiguracoes janela(desktop);
    janela.show();
    Digitar(janela, "edtImpressora", QStringLiteral("Anterior"));

    EscolherImpressora(janela, [](QDialog& impressoras) {
        auto* lista = impressoras.findChild<QListWidget*>("lbxImpressoras");
        // The item is added by the test, so the choice does not depend on which printers the
        // system has.
        lista->addItem(QStringLiteral("Etiquetas_Teste"));
        lista->setCurrentRow(lista->count() - 1);
        QTest::mouseClick(impressoras.findChild<QPushButton*>("btnSelecionar"), Qt::LeftButton);
    });

    EXPECT_EQ(Campo(janela, "edtImpressora"), QStringLiteral("Etiquetas_Teste"));
}

TEST_F(ConfiguracoesTest, ClosingTheSelectionWithoutAChoiceKeepsTheName) {
    TfrmConfiguracoes janela(desktop);
    janela.show();
    Digitar(janela, "edtImpressora", QStringLiteral("Anterior"));

    EscolherImpressora(janela, [](QDialog& impressoras) {
        // "Selecionar" with nothing selected does nothing either.
        QTest::mouseClick(impressoras.findChild<QPushButton*>("btnSelecionar"), Qt::LeftButton);
        EXPECT_TRUE(impressoras.isVisible());
    });

    EXPECT_EQ(Campo(janela, "edtImpressora"), QStringLiteral("Anterior"));
}

// The queues as CUPS itself lists them (lpstat), one name a line.
QStringList FilasDoCups() {
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-e")});
    // Waits up to 10 s. If lpstat cannot run, its output is empty and the comparison below fails.
    EXPECT_TRUE(lpstat.waitForFinished(10000)) << "lpstat did not answer";
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromLocal8Bit(lpstat.readAllStandardOutput())
        .split(QChar('\n'), Qt::SkipEmptyParts);
}

// The list holds the queues of the print system (scripts/cups-up.sh makes "Talvane_PDF"), in
// its order.
TEST(Impressoras, ListsThePrintersInTheSystemsOrder) {
    // The list is filled at construction; no printer is chosen until the user selects one.
    TfrmImpressoras janela;
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Impressoras"));
    EXPECT_EQ(janela.size(), QSize(457, 190));
    EXPECT_TRUE(janela.Impressora.isEmpty());

    auto* lista = Componente<QListWidget>(janela, "lbxImpressoras");
    QStringList nomes;
    for (int i = 0; i < lista->count(); ++i) {
        nomes << lista->item(i)->text();
    }
    EXPECT_TRUE(nomes.contains(QStringLiteral("Talvane_PDF"))) << nomes.join(", ").toStdString();
    // Equality, not containment: the window must keep lpstat's exact order.
    EXPECT_EQ(nomes, FilasDoCups());
}

}  // namespace
