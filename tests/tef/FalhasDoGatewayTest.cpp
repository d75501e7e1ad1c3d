// A card sale against a gateway program that misbehaves: it answers late, goes silent after the
// approval, approves another amount, writes approvals that cannot be read whole or files that are
// no answer at all, or takes a repeated request number for a request it has answered already.
// Whatever it does, an approval ends confirmed or undone, and nothing the gateway wrote is
// deleted unread.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CaseName.h"
#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/support/Motor.h"

namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;

class FalhasDoGateway : public tefsupport::MotorTest {
  protected:
    std::string Resp() const { return sim->Pasta() + "/resp/intpos.001"; }
    std::string Sts() const { return sim->Pasta() + "/resp/intpos.sts"; }
};

// The gateway acknowledges the sale after the status wait ended and then approves it: the sale
// failed for the host, so the approval that lands afterwards is undone before the next sale,
// never deleted unread by it.
TEST_F(FalhasDoGateway, ApprovalThatLandsAfterTheWaitIsUndoneBeforeTheNextSale) {
    Pronto({"--slow-sale", "3000", "--nsu-start", "610000"});
    tef.SetEsperaSTS(1);
    EXPECT_THROW(Vende(10), EPdvTEFDGPNaoResponde);
    // The late status is taken away as a next request would, and the approval follows it.
    ASSERT_TRUE(tefsupport::Aguarda([&] { return fs::exists(Sts()); }, 60000));
    fs::remove(Sts());
    ASSERT_TRUE(tefsupport::Aguarda([&] { return fs::exists(Resp()); }, 60000));
    ASSERT_NE(ReadFile(Resp()).find("012-000 = 610000"), std::string::npos);

    // The gateway program took the request in hand (this simulator leaves it in its folder).
    fs::remove(Dial().ArqReq());
    Reinicia({"--nsu-start", "620000"});
    tef.SetEsperaSTS(30);
    ASSERT_TRUE(Vende(20));
    EXPECT_EQ(NSUs("NCN"), std::vector<std::string>{"610000"});
    EXPECT_EQ(RespostaPendente(tef.RespostasPendentes(), 0).NSU, "620000");
    EXPECT_EQ(LinhasDeLog("Resposta aprovada sem cópia de segurança: NSU 610000"), 1u);
    // The record kept for the undo went with it; the sale's own copy stays until confirmed.
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.tef"});
}

// Every request begins by deleting the response file: an approval in it is kept first.
TEST_F(FalhasDoGateway, ApprovalWhereARequestBeginsIsKeptAndUndone) {
    Pronto();
    WriteFile(Resp(),
              "000-000 = CRT\r\n001-000 = 5\r\n009-000 = 0\r\n010-000 = REDE\r\n"
              "012-000 = 4343\r\n027-000 = FIN4343\r\n999-999 = 0\r\n");
    Dial().ATV();
    EXPECT_FALSE(fs::exists(Resp()));
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.desfazer"});
    EXPECT_EQ(LinhasDeLog("Resposta aprovada sem cópia de segurança: NSU 4343"), 1u);
    Dial().DesfazerRegistrosGuardados();
    EXPECT_EQ(NSUs("NCN"), std::vector<std::string>{"4343"});
    EXPECT_TRUE(ArquivosBackup().empty());
}

// A status of another request used to delete the response file with it.
TEST_F(FalhasDoGateway, ApprovalBesideAStatusOfAnotherRequestIsKeptAndUndone) {
    Pronto();
    Reinicia({"--wrong-id-status"});
    // The approval lands while the request is being handed over.
    tef.OnAntesFinalizarRequisicao = [&](TPdvTEFDReq&) {
        WriteFile(Resp(),
                  "000-000 = CRT\r\n001-000 = 5\r\n009-000 = 0\r\n010-000 = REDE\r\n"
                  "012-000 = 4242\r\n027-000 = FIN4242\r\n999-999 = 0\r\n");
    };
    EXPECT_THROW(Dial().ATV(), EPdvTEFDSTSInvalido);
    tef.OnAntesFinalizarRequisicao = nullptr;
    EXPECT_FALSE(fs::exists(Resp()));
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.desfazer"});

    // The gateway program took the request in hand (this simulator leaves it in its folder).
    fs::remove(Dial().ArqReq());
    Reinicia({});
    ASSERT_TRUE(Vende(10));
    EXPECT_EQ(NSUs("NCN"), std::vector<std::string>{"4242"});
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.tef"});
}

// The gateway approves and then never acknowledges the confirmation: it is tried again for the
// time allowed, the host is not told the payment was confirmed, and the backup copy stays for the
// next initialisation, which confirms it.
TEST_F(FalhasDoGateway, UnacknowledgedConfirmationIsNotReportedAsConfirmed) {
    Pronto({"--ignore", "CNF", "--nsu-start", "630000"});
    // Each try waits a second for a status that never comes: four seconds leave room for a second
    // try on a busy machine.
    tef.EsperaConfirmacao = 4;
    tef.SetEsperaSTS(1);
    ASSERT_TRUE(Vende(10));
    EXPECT_NO_THROW(tef.ImprimirTransacoesPendentes());
    EXPECT_TRUE(host.Confirmadas.empty());
    EXPECT_TRUE(host.Vias.empty());
    EXPECT_GE(Pedidos("CNF").size(), 2u) << "the confirmation was not tried again";
    EXPECT_TRUE(Pedidos("NCN").empty());
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.tef"});

    fs::remove(Dial().ArqReq());
    Reinicia({});
    tef.SetEsperaSTS(30);
    const size_t antes = Pedidos("CNF").size();
    tef.DesInicializar(gpTefDial);
    tef.Inicializar(gpTefDial);
    EXPECT_EQ(Pedidos("CNF").size(), antes + 1);
    EXPECT_EQ(host.Confirmadas, std::vector<std::string>{"630000"});
    EXPECT_TRUE(ArquivosBackup().empty());
}

// Interrupting (the program ending) ends the repeated confirmation at once.
TEST_F(FalhasDoGateway, EndingTheWaitEndsTheRepeatedConfirmation) {
    Pronto({"--ignore", "CNF"});
    tef.EsperaConfirmacao = 3600;
    int cnf = 0;
    tef.OnAguardaResp = [&](const std::string&, int, bool& interromper) {
        if (tef.TEFDial().Req().Header() == "CNF" && ++cnf > 3) {
            interromper = true;
        }
    };
    ASSERT_TRUE(Vende(10));
    EXPECT_NO_THROW(tef.ImprimirTransacoesPendentes());
    EXPECT_TRUE(host.Confirmadas.empty());
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.tef"});
}

// This system gives neither discount nor cash back: an approval of any other amount is undone.
struct ValorAprovado {
    const char* name;
    const char* campo;  // 003-000 of the approval, for a sale of 10.50
};

class ValorDiferente : public FalhasDoGateway, public testing::WithParamInterface<ValorAprovado> {};

TEST_P(ValorDiferente, IsUndoneAndTheSaleFails) {
    Pronto({"--sale-field", std::string("003-000=") + GetParam().campo, "--nsu-start", "640000"});
    std::string mensagem;
    try {
        Vende(10.50);
        ADD_FAILURE() << "approved";
    } catch (const EPdvTEFDTransacaoDesfeita& e) {
        mensagem = e.what();
    }
    EXPECT_NE(mensagem.find("10.50"), std::string::npos) << mensagem;
    EXPECT_NE(mensagem.find("A transação foi desfeita."), std::string::npos) << mensagem;
    EXPECT_EQ(NSUs("NCN"), std::vector<std::string>{"640000"});
    EXPECT_TRUE(Pedidos("CNF").empty());
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_TRUE(ArquivosBackup().empty());
    EXPECT_FALSE(fs::exists(Resp()));
}

INSTANTIATE_TEST_SUITE_P(
    Valores, ValorDiferente,
    testing::Values(ValorAprovado{"Less", "500"}, ValorAprovado{"More", "100000"},
                    ValorAprovado{"Negative", "-1050"}, ValorAprovado{"Exponent", "1e308"},
                    ValorAprovado{"NotANumber", "NaN"},
                    ValorAprovado{"BeyondEveryAmount", "100000000000000000000000"}),
    support::CaseName());

// An approval of this sale that cannot be read whole (a date the codec refuses) is undone at once
// from the fields an undo needs.
TEST_F(FalhasDoGateway, UnreadableApprovalOfTheSaleIsUndoneAtOnce) {
    Pronto({"--sale-field", "022-000=1234", "--nsu-start", "650000"});
    EXPECT_THROW(Vende(10), EConvertError);
    EXPECT_EQ(NSUs("NCN"), std::vector<std::string>{"650000"});
    EXPECT_TRUE(Pedidos("CNF").empty());
    EXPECT_EQ(LinhasDeLog("Aprovação ilegível guardada para desfazer: NSU 650000"), 1u);
    // The unreadable file itself is kept aside, never deleted; the record went with the undo.
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"intpos.001.invalido"});
}

// Approvals a previous run left that cannot be read whole: undone when the fields of an undo can
// be read, otherwise set aside with a message that a person must settle them.
struct AprovacaoIlegivel {
    const char* name;
    std::string texto;
    bool desfeita;
};

class AprovacaoQueNaoSeLe : public FalhasDoGateway,
                            public testing::WithParamInterface<AprovacaoIlegivel> {};

TEST_P(AprovacaoQueNaoSeLe, IsUndoneOrReportedAtInitialisation) {
    Inicia();
    WriteFile(Resp(), GetParam().texto);
    host.Estado = "L";
    EXPECT_NO_THROW(tef.Inicializar(gpTefDial));
    const auto mensagens = host.EventosQueComecamCom("ExibeMsg opmOK Transação TEF aprovada que");
    if (GetParam().desfeita) {
        EXPECT_EQ(NSUs("NCN"), std::vector<std::string>{"660000"});
        EXPECT_TRUE(mensagens.empty());
    } else {
        EXPECT_TRUE(Pedidos("NCN").empty());
        EXPECT_EQ(mensagens.size(), 1u) << testing::PrintToString(host.Eventos);
    }
    EXPECT_EQ(ArquivosBackup(), std::vector<std::string>{"intpos.001.invalido"});
}

const std::string kAprovacao =
    "000-000 = CRT\r\n001-000 = 9\r\n002-000 = 77\r\n003-000 = 1000\r\n009-000 = 0\r\n"
    "010-000 = REDE\r\n012-000 = 660000\r\n027-000 = FIN660000\r\n";

INSTANTIATE_TEST_SUITE_P(
    Arquivos, AprovacaoQueNaoSeLe,
    testing::Values(
        AprovacaoIlegivel{"BadDate", kAprovacao + "022-000 = 1234\r\n999-999 = 0\r\n", true},
        AprovacaoIlegivel{
            "AboveTheSizeBound",
            kAprovacao + "029-001 = \"" + std::string(1100000, 'x') + "\"\r\n999-999 = 0\r\n",
            true},
        AprovacaoIlegivel{"AmountNoSaleHas",
                          "000-000 = CRT\r\n001-000 = 9\r\n003-000 = 100000000000000000000000\r\n"
                          "009-000 = 0\r\n010-000 = REDE\r\n012-000 = 660000\r\n999-999 = 0\r\n",
                          true},
        AprovacaoIlegivel{"WithoutNSU",
                          "000-000 = CRT\r\n001-000 = 9\r\n009-000 = 0\r\n010-000 = REDE\r\n"
                          "022-000 = 1234\r\n999-999 = 0\r\n",
                          false}),
    support::CaseName());

// Every component numbers its requests on from the last number this program used: a gateway
// program that takes a repeated number for a request it answered already never sees one.
TEST_F(FalhasDoGateway, RequestNumbersAreNeverRepeatedAcrossComponents) {
    Pronto({"--ignore-repeats"});
    // More requests than seconds pass meanwhile: a counter that restarted at the seconds since
    // midnight would repeat one of them.
    for (int i = 0; i < 20; ++i) {
        Dial().ATV();
    }
    for (int vez = 0; vez < 2; ++vez) {
        TPdvTEFD outro;
        tefsupport::Configurar(outro, sim->Pasta());
        outro.SetEsperaSTS(30);
        tefsupport::HostRoteirizado hostDoOutro(outro);
        EXPECT_NO_THROW(outro.Inicializar(gpTefDial));
    }
    std::vector<std::string> numeros;
    for (const auto& r : sim->Diario()) {
        numeros.push_back(r.ID);
    }
    std::sort(numeros.begin(), numeros.end());
    EXPECT_EQ(std::adjacent_find(numeros.begin(), numeros.end()), numeros.end());
}

// Response files that are no answer: the wait ends at the longest response wait, a file that
// stays half-written is judged once it stops changing, and the next sale goes through.
struct RespostaHostil {
    const char* name;
    const char* tipo;
    const char* desfeita;  // the NSU of an approval in it that is undone; "" none
};

class RespostaQueNaoServe : public FalhasDoGateway,
                            public testing::WithParamInterface<RespostaHostil> {};

TEST_P(RespostaQueNaoServe, EndsTheWaitAndTheNextSaleIsApproved) {
    Pronto({"--sale-response", GetParam().tipo, "--nsu-start", "670000"});
    Dial().EsperaResposta = 3;
    Dial().EsperaArquivoIncompleto = 1;
    EXPECT_THROW(Vende(10), EPdvTEFArquivo);
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_TRUE(Pedidos("CNF").empty());

    Reinicia({"--nsu-start", "680000"});
    ASSERT_TRUE(Vende(10));
    EXPECT_EQ(RespostaPendente(tef.RespostasPendentes(), 0).NSU, "680000");
    if (*GetParam().desfeita != '\0') {
        EXPECT_EQ(NSUs("NCN"), std::vector<std::string>{GetParam().desfeita});
    } else {
        EXPECT_TRUE(Pedidos("NCN").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Tipos, RespostaQueNaoServe,
                         testing::Values(RespostaHostil{"Junk", "junk", ""},
                                         RespostaHostil{"WithoutTrailer", "no-trailer", "670000"},
                                         RespostaHostil{"AnotherNumberForEver", "wrong-id-forever",
                                                        "670001"},
                                         RespostaHostil{"Vanishing", "vanish", ""}),
                         support::CaseName());

}  // namespace
