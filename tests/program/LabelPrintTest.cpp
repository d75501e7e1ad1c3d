// Labels posted to /api/print on the real program, printed through a CUPS scheduler of the
// test's own: the PDFs its queues produced are rasterised and the ink is checked.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ProgramProcess.h"
#include "support/Eventually.h"
#include "support/HttpClient.h"
#include "support/SilentServer.h"
#include "support/TempDir.h"
#include "support/printing/PdfPage.h"
#include "support/printing/PrivateCups.h"

namespace {

using namespace program_test;
namespace fs = std::filesystem;
using support::PdfPage;

// The layout in millimetres: the band spans the page from 10 mm on; the name's box is 24 px high
// from 60 px, the description's 18 px from 87 px (at 96 dpi).
constexpr double kPx = 25.4 / 96;
constexpr double kNomeTop = 60 * kPx, kNomeBottom = 84 * kPx;
constexpr double kDescricaoTop = 87 * kPx, kDescricaoBottom = 105 * kPx;
constexpr double kTolerance = 1.5;

struct Answer {
    unsigned status = 0;
    std::string Status, Mensagem;
};

Answer Print(const std::string& nome, const std::string& descricao) {
    const std::string body =
        boost::json::serialize(boost::json::object{{"Nome", nome}, {"Descricao", descricao}});
    const auto reply = support::Call(ProgramPort(), support::http::verb::post, "/api/print", body);
    Answer answer{reply.result_int(), {}, {}};
    const boost::json::object json = boost::json::parse(reply.body()).as_object();
    answer.Status = json.at("Status").as_string().c_str();
    answer.Mensagem = json.at("Mensagem").as_string().c_str();
    return answer;
}

// The program and its scheduler: the PDF queue "Etiquetas_PDF" (cups-pdf where the scheduler can
// give it a folder of its own, a queue that keeps the program's own PDF elsewhere) is the
// system's default printer; "Outra" is a second queue.
class LabelPrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto why = WhyPortUnavailable()) {
            GTEST_SKIP() << *why;
        }
        pdfs_ = cups_.AddPdfQueue("Etiquetas_PDF") ? cups_.PdfFolder() : cups_.CaptureFolder();
        if (pdfs_ == cups_.CaptureFolder()) {
            cups_.AddCaptureQueue("Etiquetas_PDF");
            std::cerr << "note: no private cups-pdf on this machine; the default queue keeps the "
                         "program's own PDFs\n";
        }
        cups_.AddCaptureQueue("Outra");
        cups_.SetDefault("Etiquetas_PDF");
        // The restart script would be written in TMPDIR.
        fs::create_directory(dir_.path() / "tmp");
        Program::Environment environment = cups_.Environment();
        environment.emplace_back("TMPDIR", (dir_.path() / "tmp").string());
        program_.emplace(dir_, environment);
        ASSERT_TRUE(program_->WaitForPort()) << "the program did not start serving:\n"
                                             << program_->Output();
    }

    void Config(const std::string& nome, const std::string& largura, const std::string& altura) {
        support::WriteFile(dir_.path() / "CONFIG.ini", "[IMPRESSORA]\r\nNOME=" + nome +
                                                           "\r\nLARGURA=" + largura +
                                                           "\r\nALTURA=" + altura + "\r\n");
    }

    // The next PDF the default queue produced (they are numbered by job).
    PdfPage NextPdf() {
        const auto files = support::PrivateCups::WaitForFiles(pdfs_, ++seen_, 60s);
        if (files.size() < seen_) {
            throw std::runtime_error("no PDF came out of the queue");
        }
        std::vector<fs::path> fresh;
        for (const fs::path& file : files) {
            if (std::find(taken_.begin(), taken_.end(), file) == taken_.end()) {
                fresh.push_back(file);
            }
        }
        taken_.push_back(fresh.at(0));
        return PdfPage(fresh.at(0));
    }

    support::TempDir dir_;
    support::PrivateCups cups_;
    fs::path pdfs_;
    std::optional<Program> program_;
    size_t seen_ = 0;
    std::vector<fs::path> taken_;
};

void ExpectPage(const PdfPage& page, double width, double height) {
    EXPECT_EQ(page.pages, 1);
    EXPECT_NEAR(page.width, width, 0.5);
    EXPECT_NEAR(page.height, height, 0.5);
}

TEST_F(LabelPrintTest, PrintsTheLabelOnThePdfQueueAsConfigIniSaysWithoutARestart) {
    // No CONFIG.ini: 100 x 50 mm on the default printer. The same word on both lines shows the
    // first is bold: its ink is denser at any size.
    Answer answer = Print("TALVANE", "TALVANE");
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.Status, "OK");
    EXPECT_EQ(answer.Mensagem, "Concluido!");
    PdfPage page = NextPdf();
    ExpectPage(page, 100, 50);
    const support::InkBox nome = page.Ink(kNomeTop - 0.5, kNomeBottom + 0.5);
    const support::InkBox descricao = page.Ink(kDescricaoTop - 0.5, kDescricaoBottom + 0.5);
    ASSERT_TRUE(nome.any && descricao.any);
    EXPECT_NEAR(nome.CentreX(), 55, kTolerance);
    EXPECT_NEAR(descricao.CentreX(), 55, kTolerance);
    EXPECT_GT(nome.right - nome.left, descricao.right - descricao.left) << "21 px against 16 px";
    EXPECT_GT(nome.Density(), 1.25 * descricao.Density()) << "the first line is not bold";
    EXPECT_EQ(page.InkRows().size(), 2u) << "ink outside the two lines";

    // CONFIG.ini changed while the program runs: the next label takes it.
    Config("", "80", "40");
    ASSERT_EQ(Print("Oitenta", "por quarenta").Status, "OK");
    page = NextPdf();
    ExpectPage(page, 80, 40);
    EXPECT_NEAR(page.Ink(kNomeTop - 0.5, kNomeBottom + 0.5).CentreX(), 45, kTolerance);

    // A width that is not an integer gives 100 mm.
    Config("", "cem", "40");
    ASSERT_EQ(Print("Cem", "milímetros").Status, "OK");
    ExpectPage(NextPdf(), 100, 40);

    // An empty second line prints the first alone, centred.
    Config("", "100", "50");
    ASSERT_EQ(Print("Somente o nome", "").Status, "OK");
    page = NextPdf();
    ExpectPage(page, 100, 50);
    EXPECT_EQ(page.InkRows().size(), 1u);
    EXPECT_NEAR(page.Ink(kNomeTop - 0.5, kNomeBottom + 0.5).CentreX(), 55, kTolerance);
    EXPECT_FALSE(page.Ink(kDescricaoTop - 0.5, 50).any);

    // A printer name the system does not know prints on the default queue.
    Config("Impressora_Que_Nao_Existe", "100", "50");
    ASSERT_EQ(Print("Desconhecida", "vai para a padrão").Status, "OK");
    ExpectPage(NextPdf(), 100, 50);
    EXPECT_TRUE(support::PrivateCups::WaitForFiles(cups_.CaptureFolder(), 0, 0s).size() ==
                (pdfs_ == cups_.CaptureFolder() ? seen_ : 0));
}

TEST_F(LabelPrintTest, TenSimultaneousLabelsGiveTenAnswersAndTenOnePagePdfs) {
    constexpr int kLabels = 10;
    std::vector<Answer> answers(kLabels);
    std::vector<std::thread> clients;
    for (int i = 0; i < kLabels; ++i) {
        clients.emplace_back([&answers, i] {
            answers[i] = Print("Etiqueta " + std::to_string(i), "ao mesmo tempo");
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    for (const Answer& answer : answers) {
        EXPECT_EQ(answer.Status, "OK") << answer.Mensagem;
    }
    const auto files = support::PrivateCups::WaitForFiles(pdfs_, kLabels, 120s);
    ASSERT_EQ(files.size(), static_cast<size_t>(kLabels));
    for (const fs::path& file : files) {
        const PdfPage page(file);
        ExpectPage(page, 100, 50);
        EXPECT_EQ(page.InkRows().size(), 2u) << file;
    }
}

// Errors of the label job are answered, never taken for a fault that needs a restart, also
// those of the report itself, whose text names it ("RLReport1").
TEST_F(LabelPrintTest, PrintingErrorsAnswerErroAndTheProgramGoesOnWithoutARestart) {
    cups_.AddCaptureQueue("Recusa");
    cups_.Reject("Recusa");
    Config("Recusa", "100", "50");
    Answer answer = Print("Recusada", "pela fila");
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.Status, "ERRO");
    EXPECT_EQ(answer.Mensagem.rfind("RLReport1: a impressora \"Recusa\" recusou o trabalho: ", 0),
              0u)
        << answer.Mensagem;

    Config("etiquetas_pdf", "100", "50");
    ASSERT_EQ(Print("Antes", "de parar").Status, "OK");
    cups_.Stop();
    answer = Print("Depois", "de parar");
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.Status, "ERRO");
    EXPECT_NE(answer.Mensagem.find("o serviço de impressão (CUPS em " + cups_.Socket() +
                                   ") não responde"),
              std::string::npos)
        << answer.Mensagem;
    EXPECT_EQ(Print("Mais uma", "sem CUPS").Status, "ERRO");

    EXPECT_EQ(::waitpid(program_->Pid(), nullptr, WNOHANG), 0) << "the program ended";
    EXPECT_FALSE(fs::exists(dir_.path() / "tmp" / "reset.sh")) << "the program restarted itself";
}

// The program under a print scheduler that takes connections and never answers: two labels
// posted together are both answered ERRO naming the scheduler, after one deadline of 5 s, not
// one each (the bound is generous: before the deadline they took 122 s and 244 s).
TEST(SilentSchedulerLabelTest, TwoLabelsPostedTogetherAreBothAnsweredWithTheSchedulersMessage) {
    if (const auto why = WhyPortUnavailable()) {
        GTEST_SKIP() << *why;
    }
    support::TempDir dir;
    support::SilentServer silent;
    fs::create_directory(dir.path() / "tmp");
    Program program(dir, {{"CUPS_SERVER", silent.Socket()},
                          {"TMPDIR", (dir.path() / "tmp").string()},
                          {"LPDEST", std::nullopt},
                          {"PRINTER", std::nullopt}});
    ASSERT_TRUE(program.WaitForPort()) << program.Output();
    // The printer selection window, made at start-up, has asked once already.
    const int atStart = silent.Connections();

    const auto start = std::chrono::steady_clock::now();
    std::vector<Answer> answers(2);
    std::thread first([&] { answers[0] = Print("Primeira", "etiqueta"); });
    // The second is posted while the first waits for the scheduler.
    EXPECT_TRUE(support::Eventually([&] { return silent.Connections() > atStart; }));
    std::thread second([&] { answers[1] = Print("Segunda", "etiqueta"); });
    first.join();
    second.join();

    for (const Answer& answer : answers) {
        EXPECT_EQ(answer.status, 200u);
        EXPECT_EQ(answer.Status, "ERRO");
        EXPECT_EQ(answer.Mensagem, "RLReport1: o serviço de impressão (CUPS em " + silent.Socket() +
                                       ") não respondeu em 5 s");
    }
    EXPECT_EQ(silent.Connections(), atStart + 1)
        << "the second label waited for the scheduler again";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
}

}  // namespace
