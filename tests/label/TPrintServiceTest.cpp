// Labels printed through the tests' own CUPS scheduler: what reaches the queue is the PDF the
// service made, read back with the poppler tools.

#include "LabelFixture.h"

#include "label/TPrintService.h"
#include "label/TfrmPrint.h"
#include "platform/PrintScheduler.h"
#include "support/CaseName.h"
#include "support/EnvGuard.h"
#include "support/Eventually.h"
#include "support/SilentServer.h"
#include "support/printing/PdfPage.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <thread>

namespace label_test {

namespace {

using support::PdfPage;

// The layout, in millimetres: the band begins 10 mm from the left edge and spans the rest of
// the page; the name's text box begins 60 px (at 96 dpi) from the top, the description's 87 px.
constexpr double kNomeTop = 60 * 25.4 / 96;
constexpr double kDescricaoTop = 87 * 25.4 / 96;
// Allowance in millimetres for every position check below, on both the centre of a line and its
// top.
constexpr double kTolerance = 0.8;

// One printed line rebuilt from the PDF's words, with its extent in millimetres. CentreX is the
// midpoint of the left and right edges, which the tests compare with the middle of the band.
struct Line {
    std::string text;
    double left = 0, top = 0, right = 0;
    double CentreX() const { return (left + right) / 2; }
};

// The words whose top lies within [from, to), as one line.
Line LineBetween(const PdfPage& page, double from, double to) {
    // When no word falls in the range, the result has empty text and all coordinates zero.
    Line line;
    for (const support::PdfWord& word : page.words) {
        if (word.top < from || word.top >= to) {
            continue;
        }
        // The first word in range seeds the line. Each later word is appended after a space, in
        // the page's word order, and widens the extent.
        if (line.text.empty()) {
            line = Line{word.text, word.left, word.top, word.right};
            continue;
        }
        line.text += " " + word.text;
        line.left = std::min(line.left, word.left);
        line.right = std::max(line.right, word.right);
        line.top = std::min(line.top, word.top);
    }
    return line;
}

// Takes words whose top lies in about [12.9, 20.0) mm: from 3 mm above the name's box up to where
// the description's window begins.
Line Nome(const PdfPage& page) {
    return LineBetween(page, kNomeTop - 3, kDescricaoTop - 3);
}
// Takes everything from about 20.0 mm down. The upper limit of 1000 matches the largest page size
// a label may have.
Line Descricao(const PdfPage& page) {
    return LineBetween(page, kDescricaoTop - 3, 1000);
}

// Keeps the capture file's name up to its last '-', so a file called "Etiquetas-1" gives
// "Etiquetas". With no '-', rfind gives npos and the whole name is returned.
std::string Queue(const std::filesystem::path& captured) {
    const std::string name = captured.filename().string();
    return name.substr(0, name.rfind('-'));
}

TEST_F(LabelTest, PrintsBothLinesCentredInTheBandOnADefaultPageOfTheDefaultPrinter) {
    // No CONFIG.ini at all.
    const TRetorno retorno =
        TPrintService::Imprimir("Pão de Queijo", "Açúcar & Canela 500 g", label::Preview::No);

    // The success message is compared byte for byte and has no accent.
    EXPECT_EQ(retorno.Status, "OK");
    EXPECT_EQ(retorno.Mensagem, "Concluido!");
    // Captured waits up to 30 s for the count it is given, so an asynchronous delivery to the
    // queue is still seen.
    const auto captured = Captured(1);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(Queue(captured[0]), "Etiquetas");
    // Beside each captured document lies a file with the same stem and a ".title" extension, which
    // holds the job's title.
    EXPECT_EQ(support::ReadFile(std::filesystem::path(captured[0]).replace_extension(".title")),
              "Imprimir");
    const PdfPage page(captured[0]);
    EXPECT_EQ(page.pages, 1);
    // With no CONFIG.ini the page takes the default size of 100 × 50 mm, allowing 0.2 mm for the
    // PDF's rounding.
    EXPECT_NEAR(page.width, 100, 0.2);
    EXPECT_NEAR(page.height, 50, 0.2);

    const Line nome = Nome(page);
    const Line descricao = Descricao(page);
    EXPECT_EQ(nome.text, "Pão de Queijo");
    EXPECT_EQ(descricao.text, "Açúcar & Canela 500 g");
    // The band runs from 10 mm to the right edge, 100 mm, so its middle is at 55 mm.
    EXPECT_NEAR(nome.CentreX(), (10 + 100) / 2.0, kTolerance);
    EXPECT_NEAR(descricao.CentreX(), (10 + 100) / 2.0, kTolerance);
    EXPECT_NEAR(nome.top, kNomeTop, kTolerance);
    EXPECT_NEAR(descricao.top, kDescricaoTop, kTolerance);
    // Arial is Liberation Sans here (metric-compatible): bold for the name, regular below.
    EXPECT_NE(std::find(page.fonts.begin(), page.fonts.end(), "LiberationSans-Bold"),
              page.fonts.end());
    EXPECT_NE(std::find(page.fonts.begin(), page.fonts.end(), "LiberationSans"), page.fonts.end());
    // Checked after the call returns: the print form does not outlive a label.
    EXPECT_EQ(frmPrint, nullptr);
}

TEST_F(LabelTest, AnEmptySecondLinePrintsTheFirstAloneInBold) {
    // The description is an empty string, not a blank or absent one.
    ASSERT_EQ(TPrintService::Imprimir("Somente o nome", "", label::Preview::No).Status, "OK");

    const auto captured = Captured(1);
    ASSERT_EQ(captured.size(), 1u);
    const PdfPage page(captured[0]);
    // Only the name is on the page, and the font list holds only the bold face, so nothing at all
    // was drawn for the empty line.
    EXPECT_EQ(page.Text(), "Somente o nome");
    EXPECT_NEAR(Nome(page).CentreX(), 55, kTolerance);
    EXPECT_EQ(page.fonts, std::vector<std::string>{"LiberationSans-Bold"});
}

// One page-size case. name labels the instance through CaseName, largura and altura are written
// into CONFIG.ini as they stand, and width and height are the page size expected in millimetres.
struct CasoTamanho {
    const char* name;
    const char* largura;
    const char* altura;
    double width;
    double height;
    bool linesFit = true;  // a page smaller than the band cuts the lines off
};

class PageSizeTest : public LabelTest, public ::testing::WithParamInterface<CasoTamanho> {};

TEST_P(PageSizeTest, TakesThePageSizeFromConfigIniOrItsDefaults) {
    const CasoTamanho& caso = GetParam();
    // An empty printer name leaves the selection alone, so each case prints on the default queue.
    Config("", caso.largura, caso.altura);

    ASSERT_EQ(TPrintService::Imprimir("Nome", "Descrição", label::Preview::No).Status, "OK");

    const auto captured = Captured(1);
    ASSERT_EQ(captured.size(), 1u);
    const PdfPage page(captured[0]);
    EXPECT_NEAR(page.width, caso.width, 0.2);
    EXPECT_NEAR(page.height, caso.height, 0.2);
    if (caso.linesFit) {
        // The centre follows the configured width. For "Configured", 80 mm wide, the expected
        // centre is (10 + 80) / 2 = 45 mm.
        EXPECT_NEAR(Nome(page).CentreX(), (10 + caso.width) / 2, kTolerance);
        EXPECT_EQ(Descricao(page).text, "Descrição");
    }
}

// What the cases show: a value that is not a whole number falls back to its own dimension's
// default ("10O" gives 100, "5.5" gives 50). Blanks around the number and a leading '+' are
// accepted. A number too large for an integer also falls back, and 1 and 1000 are both taken.
INSTANTIATE_TEST_SUITE_P(
    Tamanhos, PageSizeTest,
    ::testing::Values(CasoTamanho{"Configured", "80", "40", 80, 40},
                      CasoTamanho{"WidthNotAnInteger", "10O", "60", 100, 60},
                      CasoTamanho{"HeightNotAnInteger", "120", "5.5", 120, 50},
                      CasoTamanho{"BothEmpty", "", "", 100, 50},
                      CasoTamanho{"BlanksAroundTheNumber", " 70 ", "+35", 70, 35},
                      CasoTamanho{"BeyondAnyInteger", "99999999999", "-99999999999", 100, 50},
                      CasoTamanho{"Smallest", "1", "1", 1, 1, false},
                      CasoTamanho{"Largest", "1000", "1000", 1000, 1000}),
    support::CaseName());

// Sizes that read as whole numbers but lie outside 1 to 1000 mm. Unlike the unreadable values
// above, these are refused and do not fall back to a default.
struct CasoInvalido {
    const char* name;
    const char* largura;
    const char* altura;
};

class InvalidSizeTest : public LabelTest, public ::testing::WithParamInterface<CasoInvalido> {};

TEST_P(InvalidSizeTest, RefusesASizeNoPrinterCanTake) {
    Config("", GetParam().largura, GetParam().altura);

    const TRetorno retorno = TPrintService::Imprimir("Nome", "Descrição", label::Preview::No);

    EXPECT_EQ(retorno.Status, "ERRO");
    // rfind with a start position of 0 can only match at the beginning, so a result of 0 means the
    // message starts with this prefix.
    EXPECT_EQ(retorno.Mensagem.rfind("RLReport1: tamanho de página inválido: ", 0), 0u)
        << retorno.Mensagem;
    EXPECT_NE(retorno.Mensagem.find("de 1 a 1000 mm"), std::string::npos) << retorno.Mensagem;
    // A refused size sends no job, so the capture folder stays empty.
    EXPECT_TRUE(Captured(0).empty());
    EXPECT_EQ(frmPrint, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Tamanhos, InvalidSizeTest,
                         ::testing::Values(CasoInvalido{"ZeroWidth", "0", "50"},
                                           CasoInvalido{"NegativeHeight", "100", "-5"},
                                           CasoInvalido{"AboveAMetre", "1001", "50"}),
                         support::CaseName());

TEST_F(LabelTest, SelectsThePrinterByNameWithoutRegardToCaseAndKeepsItForUnknownNames) {
    // Prints one label with the given printer name and returns the queue that received it, or
    // "(nothing)" when the count is not exactly one.
    const auto printOn = [&](const std::string& nome) {
        Config(nome, "100", "50");
        // Clears the previous round's capture, which would otherwise satisfy Captured(1) before
        // the new document arrives.
        for (const auto& entry : std::filesystem::directory_iterator(Cups->CaptureFolder())) {
            std::filesystem::remove(entry.path());
        }
        const TRetorno retorno = TPrintService::Imprimir("Nome", nome, label::Preview::No);
        EXPECT_EQ(retorno.Status, "OK") << retorno.Mensagem;
        const auto captured = Captured(1);
        return captured.size() == 1 ? Queue(captured[0]) : std::string("(nothing)");
    };

    // The selection is kept from one call to the next within a test, and only SetUp's
    // RLPrinter::Reset clears it. The order of these calls therefore matters: each expectation
    // depends on what the calls before it selected.
    EXPECT_EQ(printOn("Nao_Instalada"), "Etiquetas") << "nothing selected yet: the default";
    // "OUTRA_fila" matches the queue "Outra_Fila" even though the case differs.
    EXPECT_EQ(printOn("OUTRA_fila"), "Outra_Fila");
    EXPECT_EQ(printOn(""), "Outra_Fila") << "an empty name keeps the selection";
    EXPECT_EQ(printOn("Nao_Instalada"), "Outra_Fila") << "an unknown name keeps it too";
    EXPECT_EQ(printOn("etiquetas"), "Etiquetas");
}

TEST_F(LabelTest, APrinterThatRefusesTheJobGivesErroAndTheNextLabelPrints) {
    // "Recusa" is a real queue, but main.cpp sets it to reject jobs.
    Config("Recusa", "100", "50");
    const TRetorno recusado = TPrintService::Imprimir("Nome", "Descrição", label::Preview::No);
    EXPECT_EQ(recusado.Status, "ERRO");
    // The message quotes the printer name as configured and then carries the scheduler's reason.
    EXPECT_EQ(recusado.Mensagem.rfind("RLReport1: a impressora \"Recusa\" recusou o trabalho: ", 0),
              0u)
        << recusado.Mensagem;
    EXPECT_EQ(frmPrint, nullptr);

    // A refused job leaves nothing behind that stops the next label from printing on an accepting
    // queue.
    Config("Etiquetas", "100", "50");
    EXPECT_EQ(TPrintService::Imprimir("Nome", "Descrição", label::Preview::No).Status, "OK");
    EXPECT_EQ(Captured(1).size(), 1u);
}

// libcups reads CUPS_SERVER once per thread: a fresh thread sees the changed variable.
TRetorno ImprimirNumaLinhaNova(const std::string& servidor) {
    // The guard puts the old value back when the function returns, which happens only after the
    // thread has joined.
    support::EnvGuard server("CUPS_SERVER", servidor);
    TRetorno retorno;
    // The thread writes into retorno by reference. Joining it before returning keeps that
    // reference valid.
    std::thread([&] {
        retorno = TPrintService::Imprimir("Nome", "Descrição", label::Preview::No);
    }).join();
    return retorno;
}

TEST_F(LabelTest, ASchedulerThatDoesNotAnswerGivesErro) {
    // First shows that the test's own scheduler answers on this thread, so the failure that
    // follows comes only from the new server address.
    ASSERT_EQ(TPrintService::Imprimir("Nome", "Descrição", label::Preview::No).Status, "OK");

    // Nothing listens at this path inside the test's temporary folder.
    const TRetorno retorno = ImprimirNumaLinhaNova(dir_.File("sem-cups.sock"));

    EXPECT_EQ(retorno.Status, "ERRO");
    // The message names the address that was asked, the socket path here.
    EXPECT_NE(retorno.Mensagem.find("o serviço de impressão (CUPS em " +
                                    dir_.File("sem-cups.sock") + ") não responde: "),
              std::string::npos)
        << retorno.Mensagem;
    EXPECT_EQ(frmPrint, nullptr);
}

// A scheduler that takes connections and never answers. The deadline is short and the bounds
// generous: before it existed such a scheduler held each label for two minutes.
class SilentSchedulerTest : public LabelTest {
  protected:
    void SetUp() override {
        LabelTest::SetUp();
        // The deadline applies to the whole process, so TearDown sets it again for the tests that
        // follow.
        platform::SetPrintSchedulerDeadline(std::chrono::seconds(2));
    }
    void TearDown() override { platform::SetPrintSchedulerDeadline(std::chrono::seconds(5)); }

    // The end of the label's message ("RLReport1: " comes before it when the report printed).
    std::string Silence() const {
        // The "2 s" in the text must agree with the deadline set in SetUp.
        return "o serviço de impressão (CUPS em " + silent_.Socket() + ") não respondeu em 2 s";
    }

    // Connections counts the connections this server has accepted, and the tests below check it.
    support::SilentServer silent_;
};

TEST_F(SilentSchedulerTest, ALabelIsAnsweredErroAtTheDeadlineNamingTheScheduler) {
    // With a printer named, the list of printers is the first conversation; without, the
    // printing's own.
    for (const std::string nome : {"Etiquetas", ""}) {
        Config(nome, "100", "50");
        const auto start = std::chrono::steady_clock::now();

        const TRetorno retorno = ImprimirNumaLinhaNova(silent_.Socket());

        EXPECT_EQ(retorno.Status, "ERRO") << nome;
        EXPECT_TRUE(retorno.Mensagem.ends_with(Silence())) << nome << ": " << retorno.Mensagem;
        // The limit is far above the 2 s deadline and only catches a wait that does not end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << nome;
        EXPECT_EQ(frmPrint, nullptr);
    }
}

TEST_F(SilentSchedulerTest, LabelsWaitingBehindAnUnansweredOneGetItsAnswerAtOnce) {
    std::vector<TRetorno> retornos(2);
    const auto start = std::chrono::steady_clock::now();
    {
        // The scope ends after both threads have joined, so both of them see the silent socket.
        support::EnvGuard server("CUPS_SERVER", silent_.Socket());
        std::thread first([&] {
            retornos[0] = TPrintService::Imprimir("Nome", "Descrição", label::Preview::No);
        });
        // The second is posted while the first waits for the scheduler.
        EXPECT_TRUE(support::Eventually([&] { return silent_.Connections() > 0; }));
        std::thread second([&] {
            retornos[1] = TPrintService::Imprimir("Nome", "Descrição", label::Preview::No);
        });
        first.join();
        second.join();
    }

    for (const TRetorno& retorno : retornos) {
        EXPECT_EQ(retorno.Status, "ERRO");
        // Both labels get the same full message, "RLReport1: " followed by the silence.
        EXPECT_EQ(retorno.Mensagem, "RLReport1: " + Silence());
    }
    // One connection means the waiting label took the first label's answer and did not open a
    // connection of its own.
    EXPECT_EQ(silent_.Connections(), 1) << "the second label asked the silent scheduler again";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    // A label posted afterwards asks the scheduler anew.
    EXPECT_EQ(ImprimirNumaLinhaNova(silent_.Socket()).Mensagem, "RLReport1: " + Silence());
    // The count rises from 1 to 2: the earlier silence is not remembered for labels posted after
    // it.
    EXPECT_EQ(silent_.Connections(), 2);
    // And prints once the scheduler answers again.
    EXPECT_EQ(TPrintService::Imprimir("Nome", "Descrição", label::Preview::No).Status, "OK");
}

TEST_F(LabelTest, WithNoPrinterChosenAndNoDefaultPrinterGivesErro) {
    // A second scheduler with one queue and no default, while no CONFIG.ini names a printer. No
    // printer can therefore be found.
    support::PrivateCups semPadrao;
    semPadrao.AddCaptureQueue("Sem_Padrao");

    const TRetorno retorno = ImprimirNumaLinhaNova(semPadrao.Socket());

    EXPECT_EQ(retorno.Status, "ERRO");
    EXPECT_NE(retorno.Mensagem.find("não tem impressora padrão"), std::string::npos)
        << retorno.Mensagem;
}

TEST_F(LabelTest, SimultaneousLabelsArePrintedWholeOneAfterTheOther) {
    constexpr int kLabels = 10;
    std::vector<TRetorno> retornos(kLabels);
    std::vector<std::thread> threads;
    for (int i = 0; i < kLabels; ++i) {
        // i is captured by value, and each thread writes only its own slot of retornos, so the
        // threads never share an element.
        threads.emplace_back([&retornos, i] {
            retornos[i] =
                TPrintService::Imprimir("Etiqueta " + std::to_string(i),
                                        "Descrição " + std::to_string(i), label::Preview::No);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (const TRetorno& retorno : retornos) {
        EXPECT_EQ(retorno.Status, "OK") << retorno.Mensagem;
    }
    // Each of the 10 captured documents must be one whole page, with a name and a description that
    // carry the same number.
    const auto captured = Captured(kLabels);
    ASSERT_EQ(captured.size(), static_cast<size_t>(kLabels));
    std::vector<std::string> seen;
    for (const auto& file : captured) {
        const PdfPage page(file);
        EXPECT_EQ(page.pages, 1);
        const std::string nome = Nome(page).text;
        // "Etiqueta " is 9 characters long, so for "Etiqueta 7" substr(9) gives "7" and the
        // description expected is "Descrição 7".
        ASSERT_EQ(nome.rfind("Etiqueta ", 0), 0u) << page.Text();
        EXPECT_EQ(Descricao(page).text, "Descrição " + nome.substr(9)) << page.Text();
        seen.push_back(nome);
    }
    std::sort(seen.begin(), seen.end());
    // After sorting, unique returns end() only when no two neighbours are equal. With 10 files,
    // that means each label was printed exactly once.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "a label printed twice";
}

TEST_F(LabelTest, ThePreviewShowsTheLabelOnTheMainThreadAndPrintsNothing) {
    bool shown = false;
    // The zero-delay timer runs on the main thread's event loop, which the preview's modal loop
    // keeps turning. It closes the preview so Imprimir can return. If no modal window is open,
    // shown stays false.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            shown = true;
            preview->close();
        }
    });

    const TRetorno retorno = TPrintService::Imprimir("Nome", "Descrição", label::Preview::Yes);

    EXPECT_EQ(retorno.Status, "OK") << retorno.Mensagem;
    EXPECT_TRUE(shown);
    EXPECT_EQ(frmPrint, nullptr);
    // A preview sends nothing to any queue.
    EXPECT_TRUE(Captured(0).empty());
}

TEST_F(LabelTest, ThePreviewAskedForAwayFromTheMainThreadGivesErro) {
    TRetorno retorno;
    // On a thread other than the main one the preview cannot open, and Imprimir reports that
    // instead of blocking.
    std::thread([&] {
        retorno = TPrintService::Imprimir("Nome", "Descrição", label::Preview::Yes);
    }).join();

    EXPECT_EQ(retorno.Status, "ERRO");
    EXPECT_EQ(retorno.Mensagem,
              "RLReport1: a pré-visualização só abre na linha principal do programa");
}

}  // namespace

}  // namespace label_test
