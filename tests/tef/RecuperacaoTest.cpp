// What an earlier run left pending, as the next initialisation finds it: backup copies confirmed
// (sale free) or undone (sale in progress), leftover response files, files that cannot be read,
// a gateway that fails or is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "platform/NumberFormat.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/support/Mensagem.h"
#include "tef/support/Motor.h"

namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;
using tefsupport::Mensagem;

class Recuperacao : public tefsupport::MotorTest {
  protected:
    Recuperacao() : FSeparador(platform::DecimalSeparator()) { platform::SetDecimalSeparator(','); }
    ~Recuperacao() override { platform::SetDecimalSeparator(FSeparador); }

    // The lines of an approved sale of 25.90 as its backup copy holds them.
    static std::vector<std::string> Copia(const std::string& nsu, bool confirmada = false) {
        std::vector<std::string> linhas = {
            "000-000 = CRT",      "001-000 = 77",     "002-000 = 123456",    "003-000 = 2590",
            "009-000 = 0",        "010-000 = REDE",   "012-000 = " + nsu,    "013-000 = AUT" + nsu,
            "022-000 = 01022025", "023-000 = 101500", "027-000 = FIN" + nsu, "028-000 = 1",
            "029-001 = \"VIA\"",  "899-002 = 01",     "999-999 = 0"};
        if (confirmada) {
            linhas.push_back("899-001 = S");
        }
        return linhas;
    }
    static std::string Texto(const std::vector<std::string>& linhas) {
        std::string texto;
        for (const std::string& l : linhas) {
            texto += l + "\r\n";
        }
        return texto;
    }

    void Inicializa(const std::string& estado) {
        host.Estado = estado;
        tef.Inicializar(gpTefDial);
    }

  private:
    char FSeparador;
};

TEST_F(Recuperacao, NothingPendingSendsNothingAndShowsNothing) {
    Inicia();
    Inicializa("L");
    EXPECT_EQ(Headers(), std::vector<std::string>{"ATV"});
    EXPECT_EQ(host.Eventos, std::vector<std::string>{"InfoECF ineEstadoECF L"});
}

TEST_F(Recuperacao, FreeSaleConfirmsEveryCopyAndAsksForTheReceipt) {
    Inicia();
    GravaBackup("Pdv_TEF_DIAL_001.tef", Copia("111"));
    GravaBackup("Pdv_TEF_DIAL_002.tef", Copia("222"));
    Inicializa("L");
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "CNF", "ATV", "CNF", "ATV"}));
    EXPECT_EQ(NSUs("CNF"), (std::vector<std::string>{"111", "222"}));
    EXPECT_EQ(Pedidos("CNF")[1].Finalizacao, "FIN222");
    EXPECT_EQ(host.Confirmadas, std::vector<std::string>{"111,222"});
    EXPECT_EQ(host.EventosQueComecamCom("ExibeMsg"),
              std::vector<std::string>{"ExibeMsg opmOK Transação TEF efetuada.\r\nFavor "
                                       "reimprimir último Cupom.\r\nNSU: 111\r\nNSU: 222\r\n\r\n"
                                       "(Para Cielo utilizar os 6 últimos dígitos.)"});
    EXPECT_TRUE(ArquivosBackup().empty());
}

// A copy with a blank NSU names no transaction: it is not confirmed blindly but set aside and
// reported, and no reprint is asked for.
TEST_F(Recuperacao, CopyWithBlankNSU) {
    Inicia();
    GravaBackup("Pdv_TEF_DIAL_001.tef", Copia(" "));
    Inicializa("L");
    EXPECT_TRUE(Pedidos("CNF").empty());
    const auto mensagens = host.EventosQueComecamCom("ExibeMsg");
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_TRUE(mensagens[0].starts_with("ExibeMsg opmOK Transação TEF sem rede ou NSU"))
        << mensagens[0];
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.tef.invalido"});
}

TEST_F(Recuperacao, SaleInProgressUndoesAnUnconfirmedCopy) {
    Inicia();
    GravaBackup("Pdv_TEF_DIAL_001.tef", Copia("111"));
    Inicializa("V");
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "NCN", "ATV"}));
    EXPECT_EQ(NSUs("NCN"), std::vector<std::string>{"111"});
    EXPECT_EQ(host.EventosQueComecamCom("AntesCancelar"),
              std::vector<std::string>{"AntesCancelar 111"});
    EXPECT_EQ(host.EventosQueComecamCom("ExibeMsg"),
              std::vector<std::string>{"ExibeMsg opmOK Última Transação TEF foi cancelada\r\n\r\n"
                                       "Rede: REDE\r\nNSU: 111\r\nValor: 25,90"});
    EXPECT_EQ(host.Canceladas, std::vector<std::string>{"111"});
    EXPECT_TRUE(host.Confirmadas.empty());
    EXPECT_TRUE(ArquivosBackup().empty());
}

// A confirmed payment is cancelled with a CNC built from its copy. The cancellation's own receipt
// is printed as a report, which is then confirmed, and its copy goes too.
TEST_F(Recuperacao, ConfirmedCopyIsCancelled) {
    Inicia();
    GravaBackup("Pdv_TEF_DIAL_001.tef", Copia("111", true));
    Inicializa("V");
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "CNC", "ATV", "CNF", "ATV"}));
    const std::string id = sim->Diario()[1].ID;
    EXPECT_EQ(sim->RequisicaoRecebida(2),
              "000-000 = CNC\r\n001-000 = " + id +
                  "\r\n002-000 = 123456\r\n003-000 = 2590\r\n004-000 = 0\r\n"
                  "010-000 = REDE\r\n012-000 = 111\r\n013-000 = AUT111\r\n"
                  "022-000 = 01022025\r\n023-000 = 101500\r\n999-999 = 0\r\n");
    EXPECT_EQ(host.Canceladas, std::vector<std::string>{"111"});
    EXPECT_TRUE(host.EventosQueComecamCom("ExibeMsg opmOK Última").empty());
    EXPECT_TRUE(ArquivosBackup().empty());
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
}

// The undo asked for by the host during a sale: the cancellation's report finds the sale open
// and has the host cancel it, and the host asks for the undo of what is pending again from
// inside this one, which covers it already. One CNC, not two.
TEST_F(Recuperacao, UndoAskedForAgainFromInsideRunsOnce) {
    Pronto();
    GravaBackup("Pdv_TEF_DIAL_001.tef", Copia("111", true));
    host.Estado = "V";
    tef.CancelarTransacoesPendentes();
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "ATV", "CNC", "ATV", "CNF"}));
    EXPECT_EQ(host.EventosQueComecamCom("ComandaECF opeCancelaCupom").size(), 1u);
    EXPECT_EQ(LinhasDeLog("CancelarTransacoesPendentesClass: já em andamento"), 1u);
    EXPECT_EQ(host.Canceladas, std::vector<std::string>{"111"});
    EXPECT_TRUE(ArquivosBackup().empty());
}

struct Recusa {
    std::string name;
    std::deque<int> respostas;
    std::vector<std::string> headers;
    bool copiaFica;
};

class CancelamentoRecusado : public Recuperacao, public testing::WithParamInterface<Recusa> {};

// A cancellation the gateway refuses: the operator may give up (the copy is deleted and not
// reported as undone) or try again, a bounded number of times (the copy stays for the next
// initialisation).
TEST_P(CancelamentoRecusado, OperatorDecides) {
    Inicia({"--decline-cancel"});
    GravaBackup("Pdv_TEF_DIAL_001.tef", Copia("111", true));
    host.Respostas = GetParam().respostas;
    Inicializa("V");
    EXPECT_EQ(Headers(), GetParam().headers);
    EXPECT_EQ(host.EventosQueComecamCom("ExibeMsg opmYesNo").size(), Pedidos("CNC").size());
    EXPECT_EQ(host.Canceladas, std::vector<std::string>{""});
    EXPECT_EQ(fs::exists(NaPastaBackup("Pdv_TEF_DIAL_001.tef")), GetParam().copiaFica);
    EXPECT_EQ(LinhasDeLog("desistindo depois de 3 tentativas"), GetParam().copiaFica ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Respostas, CancelamentoRecusado,
    testing::Values(Recusa{"OperatorGivesUp", {}, {"ATV", "CNC", "ATV"}, false},
                    Recusa{"OperatorKeepsTrying",
                           {TPdvTEFD::mrYes, TPdvTEFD::mrYes, TPdvTEFD::mrYes},
                           {"ATV", "CNC", "ATV", "CNC", "ATV", "CNC", "ATV"},
                           true}),
    support::CaseName());

TEST_F(Recuperacao, LeftoverResponseIsUndoneWhenTheSaleIsInProgress) {
    Inicia();
    WriteFile(Dial().ArqResp(), Texto(Copia("333")));
    Inicializa("V");
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "NCN", "ATV"}));
    EXPECT_EQ(NSUs("NCN"), std::vector<std::string>{"333"});
    EXPECT_EQ(host.Canceladas, std::vector<std::string>{"333"});
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
    EXPECT_TRUE(ArquivosBackup().empty());
}

TEST_F(Recuperacao, TwoFilesOfOneTransactionAreUndoneOnce) {
    Inicia();
    GravaBackup("Pdv_TEF_DIAL_001.tef", Copia("111"));
    GravaBackup("Pdv_TEF_DIAL_002.tef", Copia("111"));
    WriteFile(Dial().ArqResp(), Texto(Copia("111")));
    Inicializa("V");
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "NCN", "ATV"}));
    EXPECT_EQ(host.Canceladas, std::vector<std::string>{"111"});
    EXPECT_TRUE(ArquivosBackup().empty());
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
}

struct SemCopia {
    std::string name;
    bool comCopia;
    std::vector<std::string> headers;
};

class RespostaAprovadaNaSobra : public Recuperacao, public testing::WithParamInterface<SemCopia> {};

// An approved response left in the gateway folder with the sale free: the program stopped after
// the approval. With its backup copy the copy is confirmed and the response file stands for
// nothing more; without one it is undone, never left for the next request to delete.
TEST_P(RespostaAprovadaNaSobra, IsConfirmedThroughItsCopyOrUndone) {
    Inicia();
    WriteFile(Dial().ArqResp(), Texto(Copia("333")));
    if (GetParam().comCopia) {
        GravaBackup("Pdv_TEF_DIAL_001.tef", Copia("333"));
    }
    Inicializa("L");
    EXPECT_EQ(Headers(), GetParam().headers);
    for (const auto& r : sim->Diario()) {
        if (r.Header != "ATV") {
            EXPECT_EQ(r.NSU, "333");
        }
    }
    EXPECT_EQ(host.Confirmadas.size(), GetParam().comCopia ? 1u : 0u);
    EXPECT_EQ(host.Canceladas.size(), GetParam().comCopia ? 0u : 1u);
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
    EXPECT_TRUE(ArquivosBackup().empty());
}

INSTANTIATE_TEST_SUITE_P(Casos, RespostaAprovadaNaSobra,
                         testing::Values(SemCopia{"WithItsCopy", true, {"ATV", "CNF", "ATV"}},
                                         SemCopia{"WithoutACopy", false, {"ATV", "NCN", "ATV"}}),
                         support::CaseName());

TEST_F(Recuperacao, UnreadableCopyIsSetAsideAndTheOthersConfirmed) {
    Inicia();
    std::vector<std::string> ruim = Copia("111");
    ruim.push_back("024-000 = 3112");  // a date the codec cannot convert
    GravaBackup("Pdv_TEF_DIAL_001.tef", ruim);
    GravaBackup("Pdv_TEF_DIAL_002.tef", Copia("222"));
    Inicializa("L");
    EXPECT_EQ(NSUs("CNF"), std::vector<std::string>{"222"});
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.tef.invalido"});
    EXPECT_EQ(ReadFile(NaPastaBackup("Pdv_TEF_DIAL_001.tef.invalido")), Texto(ruim));
    EXPECT_EQ(LinhasDeLog("TEF_DIAL Arquivo ilegível posto de lado: " +
                          NaPastaBackup("Pdv_TEF_DIAL_001.tef")),
              1u);
    // The next initialisation does not meet it again.
    log.clear();
    tef.DesInicializar(gpTefDial);
    tef.Inicializar(gpTefDial);
    EXPECT_EQ(LinhasDeLog("ilegível"), 0u);
}

// An approval in it is undone from the fields an undo needs, which can be read.
TEST_F(Recuperacao, UnreadableResponseFileNoLongerStopsEveryInitialisation) {
    Inicia();
    std::vector<std::string> ruim = Copia("111");
    ruim.push_back("024-000 = 3112");
    WriteFile(Dial().ArqResp(), Texto(ruim));
    EXPECT_NO_THROW(Inicializa("L"));
    EXPECT_TRUE(Dial().Inicializado());
    // Set aside in the program's own backup folder, not in the gateway's.
    EXPECT_EQ(ReadFile(NaPastaBackup("intpos.001.invalido")), Texto(ruim));
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "NCN", "ATV"}));
    EXPECT_EQ(NSUs("NCN"), std::vector<std::string>{"111"});
    EXPECT_EQ(LinhasDeLog("Arquivo ilegível posto de lado: " + Dial().ArqResp()), 1u);
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"intpos.001.invalido"});
}

// The gateway program is gone: the recovery tries once, gives up at once and leaves the copies
// for the next initialisation, which then fails as the activity check does.
TEST_F(Recuperacao, GatewayGoneLeavesTheCopiesAtOnce) {
    Inicia();
    tef.SetEsperaSTS(1);
    GravaBackup("Pdv_TEF_DIAL_001.tef", Copia("111"));
    GravaBackup("Pdv_TEF_DIAL_002.tef", Copia("222"));
    sim->Parar();
    EXPECT_EQ(Mensagem<EPdvTEFDGPNaoResponde>([&] { Inicializa("L"); }),
              "O gerenciador padrão TEF_DIAL não está ativo !");
    EXPECT_FALSE(Dial().Inicializado());
    EXPECT_EQ(LinhasDeLog("IniciarRequisicao: ATV"), 2u);
    EXPECT_EQ(LinhasDeLog("Fica para a próxima inicialização"), 1u);
    EXPECT_EQ(ArquivosBackup(),
              (std::vector<std::string>{"Pdv_TEF_DIAL_001.tef", "Pdv_TEF_DIAL_002.tef"}));
    EXPECT_TRUE(host.EventosQueComecamCom("ExibeMsg").empty());
}

// Every exchange fails (a status file of another request): each copy is tried three times, then
// left where it is.
TEST_F(Recuperacao, FailingConfirmationIsTriedABoundedNumberOfTimes) {
    Inicia({"--wrong-id-status"});
    GravaBackup("Pdv_TEF_DIAL_001.tef", Copia("111"));
    EXPECT_THROW(Inicializa("L"), EPdvTEFDSTSInvalido);
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "ATV", "ATV", "ATV"}));
    EXPECT_EQ(LinhasDeLog("TEF_DIAL Confirmando " + NaPastaBackup("Pdv_TEF_DIAL_001.tef") +
                          ": tentativa"),
              3u);
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.tef"});
}

// A sale whose confirmation cannot be sent keeps its files (its receipts still print); the next
// initialisation confirms it.
TEST_F(Recuperacao, UnconfirmedSaleKeepsItsFilesForTheNextInitialisation) {
    Pronto();
    ASSERT_TRUE(Vende(10));
    const std::string nsu = RespostaPendente(tef.RespostasPendentes(), 0).NSU;
    Reinicia({"--wrong-id-status"});
    EXPECT_NO_THROW(tef.ImprimirTransacoesPendentes());
    EXPECT_TRUE(Pedidos("CNF").empty());
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    // The copy is the record (the response file goes with the next request, as always).
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.tef"});
    EXPECT_EQ(LinhasDeLog("não confirmado"), 1u);

    Reinicia({});
    tef.DesInicializar(gpTefDial);
    tef.Inicializar(gpTefDial);
    EXPECT_EQ(NSUs("CNF"), std::vector<std::string>{nsu});
    EXPECT_TRUE(Pedidos("NCN").empty());
    EXPECT_TRUE(ArquivosBackup().empty());
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
}

}  // namespace
