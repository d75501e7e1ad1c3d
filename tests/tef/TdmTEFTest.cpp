// The TEF data module on its own: its configuration from Korvel.ini, its answers to the
// component's events and the receipt it prints. Korvel.ini and KORVEL_LOG.txt live beside the
// test program (the CTest lock keeps the other programs that use them off meanwhile); the gateway
// folder, the backup folder and the printer port are the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/StartupPaths.h"
#include "platform/CodePage.h"
#include "platform/NumberFormat.h"
#include "platform/Paths.h"
#include "support/TempDir.h"
#include "tef/TPdvTEFDDial.h"
#include "tef/TPdvTEFDResp.h"
#include "tef/TdmTEF.h"
#include "tef/support/GpSimulator.h"

namespace {

namespace fs = std::filesystem;

bool Contem(const std::string& texto, const std::string& trecho) {
    return texto.find(trecho) != std::string::npos;
}

bool TemLinha(const std::vector<std::string>& linhas, const std::string& linha) {
    return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
}

class TdmTEFTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::remove(korvel);
        support::WriteFile(log, "");
        platform::SetDecimalSeparator(',');
    }
    void TearDown() override {
        fs::remove(korvel);
        fs::remove(log);
        fs::remove(platform::ExecutableFolder() + "TEF_LOG.txt");
    }

    // Korvel.ini with `tef` as the lines of section TEF and the printer on `porta`.
    void Korvel(const std::string& tef, const std::string& porta,
                const std::string& impressora = "COLUNAS=48\r\n") {
        support::WriteFile(
            korvel, "[TEF]\r\n" + tef + "[POS_PRINTER]\r\nPORTA=" + porta + "\r\n" + impressora);
    }
    // The module, its backup copies kept in the test's folder.
    std::unique_ptr<TdmTEF> Modulo() {
        auto dm = std::make_unique<TdmTEF>(core::ProgramPaths::DoProcesso());
        dm->PdvTEFD.SetPathBackup(dir.File("TEF"));
        return dm;
    }
    std::string Log() const { return platform::Cp1252ToUtf8(support::ReadFile(log)); }

    const std::string korvel = platform::ExecutableFolder() + "Korvel.ini";
    const std::string log = platform::ExecutableFolder() + "KORVEL_LOG.txt";
    support::TempDir dir;
    const std::string cupom = dir.File("cupom.prn");
    std::vector<std::string> memo;
};

// A module reads the Korvel.ini it was given, not the one beside the executable, and keeps its
// TEF log and its backup copies in the folder it was given.
TEST_F(TdmTEFTest, UsesThePathsItIsGiven) {
    core::ProgramPaths caminhos;
    caminhos.pastaSistema = dir.path().string() + "/";
    caminhos.korvelIni = dir.File("Korvel.ini");
    support::WriteFile(caminhos.korvelIni, "[POS_PRINTER]\r\nPORTA=\r\nCOLUNAS=40\r\n");
    Korvel("", "", "COLUNAS=48\r\n");
    TdmTEF dm(caminhos);
    EXPECT_EQ(dm.StatusVenda(), stsLivre);
    EXPECT_FALSE(dm.FRetornoTef.Status);

    EXPECT_FALSE(dm.ConfigurarTEF(&memo));  // no printer port
    EXPECT_EQ(dm.PdvPosPrinter.ColunasFonteNormal(), 40);
    EXPECT_EQ(dm.PdvTEFD.ArqLOG(), caminhos.pastaSistema + "TEF_LOG.txt");
    EXPECT_EQ(dm.PdvTEFD.PathBackup(), caminhos.pastaSistema + "TEF");
}

// The gateway's files and program, and the printer's settings, as Korvel.ini gives them. An empty
// printer port ends the configuration before the gateway is initialised.
struct CasoConfiguracao {
    const char* name;
    const char* path;  // "@" stands for the test's folder
    const char* impressora;
    const char* pasta;  // the folder the exchange files go into ("@" as above)
    int colunas, espaco, linhas;
};

class ConfiguracaoTest : public TdmTEFTest, public ::testing::WithParamInterface<CasoConfiguracao> {
  protected:
    std::string Troca(const char* texto) {
        std::string s = texto;
        if (const size_t arroba = s.find('@'); arroba != std::string::npos) {
            s.replace(arroba, 1, dir.path().string());
        }
        return s;
    }
};

TEST_P(ConfiguracaoTest, ReadsKorvelIni) {
    const CasoConfiguracao& caso = GetParam();
    Korvel("PATH=" + Troca(caso.path) + "\r\nPATH_GP=/usr/local/bin/gp teste\r\n", "",
           caso.impressora);
    auto dm = Modulo();
    EXPECT_FALSE(dm->ConfigurarTEF(&memo));

    const std::string pasta = Troca(caso.pasta);
    const TPdvTEFDDial& dial = dm->PdvTEFD.TEFDial();
    EXPECT_EQ(dial.ArqReq(), pasta + "/req/intpos.001");
    EXPECT_EQ(dial.ArqResp(), pasta + "/resp/intpos.001");
    EXPECT_EQ(dial.ArqSTS(), pasta + "/resp/intpos.sts");
    EXPECT_EQ(dial.ArqTemp(), pasta + "/req/intpos.tmp");
    EXPECT_EQ(dial.GPExeName(), "/usr/local/bin/gp teste");
    EXPECT_EQ(dm->PdvTEFD.GPAtual(), gpTefDial);
    EXPECT_EQ(dm->PdvTEFD.ArqLOG(), platform::ExecutableFolder() + "TEF_LOG.txt");
    EXPECT_EQ(dm->PdvPosPrinter.Modelo(), TPdvPosPrinterModelo::ppEscDiebold);
    EXPECT_EQ(dm->PdvPosPrinter.PaginaDeCodigo(), TPdvPosPaginaCodigo::pc850);
    EXPECT_EQ(dm->PdvPosPrinter.ColunasFonteNormal(), caso.colunas);
    EXPECT_EQ(dm->PdvPosPrinter.EspacoEntreLinhas(), caso.espaco);
    EXPECT_EQ(dm->PdvPosPrinter.LinhasEntreCupons(), caso.linhas);

    EXPECT_TRUE(Contem(Log(), "Porta não definida")) << Log();
    EXPECT_FALSE(dm->PdvTEFD.TEFDial().Inicializado());
    EXPECT_FALSE(TemLinha(memo, "TEF Ativo"));
    EXPECT_EQ(memo.at(0), dial.ArqReq());
    EXPECT_EQ(memo.at(1), dial.ArqResp());
}

INSTANTIATE_TEST_SUITE_P(
    Korvel, ConfiguracaoTest,
    ::testing::Values(CasoConfiguracao{"PastaSemSeparador", "@/gw", "COLUNAS=40\r\n", "@/gw", 40, 0,
                                       0},
                      CasoConfiguracao{"PastaComSeparador", "@/gw/",
                                       "COLUNAS=abc\r\nESPACO_LINHAS=300\r\nLINHAS_CUPONS=7\r\n",
                                       "@/gw", 0, 44, 7},
                      CasoConfiguracao{"PastaPadrao", "", "COLUNAS=\r\nESPACO_LINHAS=-1\r\n",
                                       "/opt/tef_dial", 0, 255, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Against the simulator: "TEF Ativo", the activity checks and their wait lines.
TEST_F(TdmTEFTest, ConfiguresAndTestsTheGateway) {
    tefsupport::GpSimulator sim({"--delay", "1200"});
    Korvel("PATH=" + sim.Pasta() + "\r\nESPERA_SLEEP=10\r\nESPERA_STS=3\r\nESPERA_MENSAGEM=1\r\n",
           "FILE:" + cupom);
    auto dm = Modulo();
    ASSERT_TRUE(dm->ConfigurarTEF(&memo)) << Log();
    EXPECT_TRUE(TemLinha(memo, "TEF Ativo"));
    EXPECT_EQ(dm->PdvTEFD.EsperaSleep(), 10);
    EXPECT_EQ(dm->PdvTEFD.TEFDial().EsperaSTS, 3);
    EXPECT_EQ(dm->PdvTEFD.EsperaMinimaMensagemFinal, 1);
    EXPECT_TRUE(dm->PdvPosPrinter.Ativo());
    ASSERT_TRUE(dm->TestarTEF());

    // One line per change of the remaining seconds of each status wait, the last one -1.
    const std::string prefixo = "Aguardando: " + dm->PdvTEFD.TEFDial().ArqSTS() + " ";
    std::vector<int> segundos;
    for (const std::string& linha : memo) {
        if (linha.rfind(prefixo, 0) == 0) {
            segundos.push_back(std::stoi(linha.substr(prefixo.size())));
        }
    }
    ASSERT_GE(segundos.size(), 4u) << ::testing::PrintToString(memo);
    EXPECT_EQ(segundos.back(), -1);
    EXPECT_EQ(std::count(segundos.begin(), segundos.end(), -1), 2) << "two waits, two ends";
    for (size_t i = 1; i < segundos.size(); ++i) {
        EXPECT_NE(segundos[i], segundos[i - 1]) << "a line without a change";
    }
    EXPECT_EQ(
        std::count_if(memo.begin(), memo.end(),
                      [](const std::string& l) { return l.starts_with("Enviando: ATV ID: "); }),
        2);
}

TEST_F(TdmTEFTest, AWaitOutOfRangeFailsTheConfiguration) {
    Korvel("PATH=" + dir.File("gw") + "\r\nESPERA_SLEEP=9\r\n", "FILE:" + cupom);
    auto dm = Modulo();
    EXPECT_FALSE(dm->ConfigurarTEF(&memo));
    EXPECT_TRUE(Contem(Log(), "Valor mínimo de EsperaSleep deve ser: 10")) << Log();
}

// The module plays the fiscal printer: state letters, amounts, acknowledged commands.
TEST_F(TdmTEFTest, AnswersTheComponentsQuestions) {
    auto dm = Modulo();
    TPdvTEFD& tef = dm->PdvTEFD;
    std::string resposta;
    tef.OnInfoECF(ineEstadoECF, resposta);
    EXPECT_EQ(resposta, "L");
    tef.OnInfoECF(ineTotalAPagar, resposta);
    EXPECT_EQ(resposta, "0");

    // A sale that cannot reach any gateway still moves the module into payment.
    EXPECT_FALSE(dm->ProcessarPagamento("123", TFormaPagamento::fpNULL,
                                        Currency::FromTenThousandths(125000)));
    EXPECT_EQ(dm->StatusVenda(), stsEmPagamento);
    EXPECT_TRUE(Contem(Log(), "Erro: ")) << Log();
    tef.OnInfoECF(ineEstadoECF, resposta);
    EXPECT_EQ(resposta, "P");
    tef.OnInfoECF(ineSubTotal, resposta);
    EXPECT_EQ(resposta, "12,5");
    EXPECT_FALSE(dm->FRetornoTef.Status);

    int retorno = -1;
    tef.OnComandaECF(opeFechaCupom, tef.TEFDial().Resp(), retorno);
    EXPECT_EQ(retorno, 1);
    EXPECT_EQ(dm->StatusVenda(), stsFinalizada);
    retorno = -1;
    tef.OnComandaECF(opeCancelaCupom, tef.TEFDial().Resp(), retorno);
    EXPECT_EQ(retorno, 1);
    EXPECT_EQ(dm->StatusVenda(), stsCancelada);
    tef.OnInfoECF(ineEstadoECF, resposta);
    EXPECT_EQ(resposta, "L");
    for (const TPdvTEFDOperacaoECF op : {opeAbreGerencial, opeFechaGerencial, opePulaLinhas,
                                         opeSubTotalizaCupom, opeImprimePagamentos}) {
        retorno = -1;
        tef.OnComandaECF(op, tef.TEFDial().Resp(), retorno);
        EXPECT_EQ(retorno, 1) << NomeTipo(op);
    }
}

// Every question of the component is logged and answered "no".
TEST_F(TdmTEFTest, QuestionsAreLoggedAndAnsweredNo) {
    auto dm = Modulo();
    dm->PdvTEFD.SetGPAtual(gpTefDial);
    EXPECT_NE(dm->PdvTEFD.DoExibeMsg(opmYesNo, "Impressora não responde.\r\nDeseja continuar ?"),
              TPdvTEFD::mrYes);
    EXPECT_TRUE(Contem(Log(), "Impressora não responde.\\r\\nDeseja continuar ?")) << Log();
}

// A confirmed response: the result record, the log lines and its first copy on the printer.
class ConfirmacaoTest : public TdmTEFTest {
  protected:
    std::unique_ptr<TPdvTEFDRespTXT> Resposta(const std::string& nsu) {
        auto resp = std::make_unique<TPdvTEFDRespTXT>();
        resp->Conteudo().CarregaBytes(platform::Utf8ToCp1252(
            "000-000 = CRT\r\n001-000 = 7\r\n003-000 = 123450\r\n009-000 = 0\r\n"
            "010-000 = REDECARD\r\n011-000 = 10\r\n012-000 = " +
            nsu + "\r\n013-000 = AUT" + nsu +
            "\r\n028-000 = 2\r\n029-001 = \"<ce>CARTÃO DE CRÉDITO</ce>\"\r\n"
            "029-002 = \"VIA DO CLIENTE " +
            nsu +
            "\"\r\n029-003 = \"CARTÃO DE CRÉDITO\"\r\n029-004 = \"VIA DA LOJA\"\r\n"
            "999-999 = 0\r\n"));
        resp->ConteudoToProperty();
        return resp;
    }
};

TEST_F(ConfirmacaoTest, FillsTheResultAndPrintsTheFirstCopy) {
    // No gateway folder: only the printer and the log list matter here.
    Korvel("PATH=" + dir.File("gw") + "\r\n", "FILE:" + cupom);
    auto dm = Modulo();
    EXPECT_FALSE(dm->ConfigurarTEF(&memo));
    TPdvTEFDRespostasPendentes pendentes;
    pendentes.Add(Resposta("111"));
    pendentes.Add(Resposta("222"));
    dm->PdvTEFD.OnDepoisConfirmarTransacoes(pendentes);

    EXPECT_TRUE(dm->FRetornoTef.Status);
    EXPECT_EQ(dm->FRetornoTef.NSU, "222");
    EXPECT_EQ(dm->FRetornoTef.cAut, "AUT222");
    EXPECT_EQ(dm->FRetornoTef.Rede, "REDECARD");
    EXPECT_TRUE(TemLinha(memo, "Confirmado: CRT ID: 7"));
    EXPECT_TRUE(TemLinha(memo, "- Rede: REDECARD, NSU: 111"));
    EXPECT_TRUE(TemLinha(memo, "- É Débito: 0, É Crédito: -1, Valor: 1.234,50"))
        << ::testing::PrintToString(memo);
    EXPECT_EQ(std::count(memo.begin(), memo.end(), "IMPRIMINDO..."), 2);

    // Each activation empties the file port: the last receipt is what it holds, tags decoded,
    // in code page 850 (Ã is C7, É is 90), the first copy only.
    const std::string bytes = support::ReadFile(cupom);
    EXPECT_TRUE(Contem(bytes,
                       "CART\xC7O DE CR\x90"
                       "DITO"))
        << bytes;
    EXPECT_TRUE(Contem(bytes, "VIA DO CLIENTE 222"));
    EXPECT_FALSE(Contem(bytes, "VIA DO CLIENTE 111"));
    EXPECT_FALSE(Contem(bytes, "VIA DA LOJA"));
    EXPECT_FALSE(Contem(bytes, "<ce>"));
}

// A printer that cannot be opened at the confirmation: the error reaches the component, after
// the result record was filled.
TEST_F(ConfirmacaoTest, APrinterThatFailsLeavesTheResultFilled) {
    Korvel("", "TCP:127.0.0.1:1");
    auto dm = Modulo();
    TPdvTEFDRespostasPendentes pendentes;
    pendentes.Add(Resposta("333"));
    EXPECT_ANY_THROW(dm->PdvTEFD.OnDepoisConfirmarTransacoes(pendentes));
    EXPECT_TRUE(dm->FRetornoTef.Status);
    EXPECT_EQ(dm->FRetornoTef.NSU, "333");
}

TEST_F(ConfirmacaoTest, UndoneResponsesAreLogged) {
    Korvel("PATH=" + dir.File("gw") + "\r\n", "");
    auto dm = Modulo();
    EXPECT_FALSE(dm->ConfigurarTEF(&memo));
    TPdvTEFDRespostasPendentes pendentes;
    pendentes.Add(Resposta("444"));
    dm->PdvTEFD.OnDepoisCancelarTransacoes(pendentes);
    EXPECT_TRUE(TemLinha(memo, "Cancelada: CRT ID: 7"));
    EXPECT_TRUE(TemLinha(memo, "- Rede: REDECARD, NSU: 444"));
    EXPECT_FALSE(dm->FRetornoTef.Status);
}

// Interromper ends a wait for the customer at its next poll.
TEST_F(TdmTEFTest, InterromperEndsTheSaleWaitingForTheGateway) {
    tefsupport::GpSimulator sim({"--slow-response", "60000"});
    Korvel("PATH=" + sim.Pasta() + "\r\nESPERA_SLEEP=10\r\nESPERA_STS=3\r\n", "FILE:" + cupom);
    auto dm = Modulo();
    ASSERT_TRUE(dm->ConfigurarTEF(&memo)) << Log();
    std::thread interrompe([&] {
        tefsupport::Aguarda(
            [&] { return fs::exists(fs::path(sim.Pasta()) / "resp" / "intpos.001"); });
        dm->Interromper();
    });
    const bool aprovada =
        dm->ProcessarPagamento("9", TFormaPagamento::fpNULL, Currency::FromTenThousandths(100000));
    interrompe.join();
    EXPECT_FALSE(aprovada);
    EXPECT_FALSE(dm->FRetornoTef.Status);
    EXPECT_TRUE(dm->Interrompido());
    EXPECT_TRUE(Contem(Log(), "Erro: ")) << Log();
}

}  // namespace
