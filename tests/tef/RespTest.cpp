/*
 * Tests TPdvTEFDRespTXT, which turns a gateway response's NNN-SSS = value lines into typed
 * properties, and the pending-response lists, which total the amounts paid. The helper Resposta
 * adds the lines to Conteudo and then calls ConteudoToProperty, the step that derives every
 * property, so each test checks what a given set of lines derives to. The cases cover receipt
 * copies, instalments, how the status text judges approval, bounds on counts read from the file,
 * the rule that a later line wins, the system's own 899 fields, and copying with Assign.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "support/CaseName.h"
#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFRespostas.h"

namespace {

using Linhas = std::vector<std::string>;

// Builds a response as a read file would: lines are added raw and the properties are derived once
// at the end. A line that cannot be converted therefore throws from here, as
// PostDatedDateReadingRules expects.
std::unique_ptr<TPdvTEFDRespTXT> Resposta(const Linhas& linhas) {
    auto resp = std::make_unique<TPdvTEFDRespTXT>();
    for (const std::string& linha : linhas) {
        resp->Conteudo().AdicionaLinha(linha);
    }
    resp->ConteudoToProperty();
    return resp;
}

tef::TDateTime Data(int ano, int mes, int dia) {
    tef::TDateTime d = 0;
    EXPECT_TRUE(tef::TryEncodeDate(ano, mes, dia, d));
    return d;
}

// A full approved credit sale read from disk. 2590 becomes 25.90, and the 022 date and 023 time
// combine into one timestamp. The quoted receipt lines keep their inner blanks. With no 029-003
// line the second copy repeats the first, and type 10 classifies as credit paid in cash.
TEST(TPdvTEFDRespTXT, ReadsAnApprovedSaleFromItsFile) {
    support::TempDir dir;
    support::WriteFile(
        dir.File("intpos.001"),
        "000-000 = CRT\r\n001-000 = 43211\r\n002-000 = 123456\r\n"
        "003-000 = 2590\r\n004-000 = 0\r\n009-000 = 0\r\n010-000 = REDE X\r\n"
        "011-000 = 10\r\n012-000 = 000123\r\n013-000 = A1B2C3\r\n"
        "022-000 = 10012025\r\n023-000 = 143015\r\n027-000 = FIN-9\r\n"
        "028-000 = 2\r\n029-001 = \"  VIA CLIENTE \"\r\n029-002 = \"TOTAL 25,90\"\r\n"
        "030-000 = APROVADA\r\n040-000 = VISA\r\n999-999 = 0\r\n");
    TPdvTEFDRespTXT resp;
    resp.LeArquivo(dir.File("intpos.001"));
    EXPECT_EQ(resp.Header(), "CRT");
    EXPECT_EQ(resp.ID(), 43211);
    EXPECT_EQ(resp.DocumentoVinculado, "123456");
    EXPECT_DOUBLE_EQ(resp.ValorTotal, 25.90);
    EXPECT_EQ(resp.StatusTransacao, "0");
    EXPECT_EQ(resp.Rede, "REDE X");
    EXPECT_EQ(resp.NSU, "000123");
    EXPECT_EQ(resp.CodigoAutorizacaoTransacao, "A1B2C3");
    EXPECT_EQ(resp.Finalizacao, "FIN-9");
    EXPECT_EQ(resp.TextoEspecialOperador, "APROVADA");
    EXPECT_EQ(resp.NomeAdministradora, "VISA");
    tef::TDateTime hora = 0;
    ASSERT_TRUE(tef::TryEncodeTime(14, 30, 15, 0, hora));
    EXPECT_DOUBLE_EQ(resp.DataHoraTransacaoComprovante, Data(2025, 1, 10) + hora);
    EXPECT_EQ(resp.ImagemComprovante1aVia, (Linhas{"  VIA CLIENTE ", "TOTAL 25,90"}));
    EXPECT_EQ(resp.ImagemComprovante2aVia, resp.ImagemComprovante1aVia);
    EXPECT_TRUE(resp.Confirmar);
    EXPECT_TRUE(resp.Sucesso);
    EXPECT_TRUE(resp.TransacaoAprovada());
    EXPECT_TRUE(resp.TrailerOk());
    EXPECT_TRUE(resp.Credito);
    EXPECT_EQ(resp.TipoOperacao, opAvista);
}

// The amount reads the same with a comma separator as in plain cents.
TEST(TPdvTEFDRespTXT, AmountWithCommaReadsTheSame) {
    EXPECT_DOUBLE_EQ(Resposta({"003-000 = 25,90"})->ValorTotal, 25.90);
    EXPECT_DOUBLE_EQ(Resposta({"003-000 = 2590"})->ValorTotal, 25.90);
}

// A six-digit date takes the current century, and an empty field means no date. Four digits make
// Resposta throw EConvertError while deriving the properties.
TEST(TPdvTEFDRespTXT, PostDatedDateReadingRules) {
    EXPECT_EQ(Resposta({"024-000 = 311224"})->DataPreDatado,
              Data(tef::CurrentYear() / 100 * 100 + 24, 12, 31));
    EXPECT_EQ(Resposta({"024-000 = "})->DataPreDatado, 0);
    EXPECT_THROW(Resposta({"024-000 = 3112"}), EConvertError);
}

// Approval and Sucesso are judged separately for a single status line.
struct Status {
    std::string name;
    std::string linha;
    bool aprovada;
    bool sucesso;
};

class Aprovacao : public testing::TestWithParam<Status> {};

TEST_P(Aprovacao, JudgesTheStatusText) {
    const auto resp = Resposta({GetParam().linha});
    EXPECT_EQ(resp->TransacaoAprovada(), GetParam().aprovada);
    EXPECT_EQ(resp->Sucesso, GetParam().sucesso);
}

// Approval accepts 00, a zero with blanks and p1, but Sucesso holds only for the exact text 0.
// Empty text, FF, 5 or a missing 009 field give neither.
INSTANTIATE_TEST_SUITE_P(Status, Aprovacao,
                         testing::Values(Status{"Zero", "009-000 = 0", true, true},
                                         Status{"DoubleZero", "009-000 = 00", true, false},
                                         Status{"ZeroWithBlanks", "009-000 =  0 ", true, false},
                                         Status{"PendingP1", "009-000 = p1", true, false},
                                         Status{"Empty", "009-000 =", false, false},
                                         Status{"FF", "009-000 = FF", false, false},
                                         Status{"Declined", "009-000 = 5", false, false},
                                         Status{"Absent", "001-000 = 1", false, false}),
                         support::CaseName());

TEST(TPdvTEFDRespTXT, ReceiptCopies) {
    const Linhas duas = {"028-000 = 2", "029-001 = \"LINHA 1\"", "029-002 = \"LINHA 2\""};
    auto resp = Resposta(duas);
    EXPECT_EQ(resp->ImagemComprovante1aVia, (Linhas{"LINHA 1", "LINHA 2"}));
    EXPECT_EQ(resp->ImagemComprovante2aVia, (Linhas{"LINHA 1", "LINHA 2"}));

    Linhas comSegunda = duas;
    comSegunda.push_back("029-003 = \"LOJA\"");
    resp = Resposta(comSegunda);
    EXPECT_EQ(resp->ImagemComprovante2aVia, (Linhas{"LOJA"}));

    // A count of 3 with two lines pads the missing third line with a single blank, and Confirmar
    // is set. A count of 0 gives no image and leaves Confirmar false.
    resp = Resposta({"028-000 = 3", "029-001 = \"A\"", "029-002 = \"B\""});
    EXPECT_EQ(resp->ImagemComprovante1aVia, (Linhas{"A", "B", " "}));
    EXPECT_TRUE(resp->Confirmar);

    resp = Resposta({"028-000 = 0", "029-001 = \"A\""});
    EXPECT_TRUE(resp->ImagemComprovante1aVia.empty());
    EXPECT_FALSE(resp->Confirmar);
}

// A huge line count is capped at 999, and each copy is padded out to 999 lines. A negative count
// gives no image. The instalment count is capped at 999 in the same way, with 999 entries built.
TEST(TPdvTEFDRespTXT, CountsFromTheFileAreBounded) {
    auto resp = Resposta({"028-000 = 2000000000", "029-001 = \"A\""});
    EXPECT_EQ(resp->QtdLinhasComprovante, 999);
    EXPECT_EQ(resp->ImagemComprovante1aVia.size(), 999u);
    EXPECT_EQ(resp->ImagemComprovante2aVia.size(), 999u);

    resp = Resposta({"028-000 = -5", "029-001 = \"A\""});
    EXPECT_TRUE(resp->ImagemComprovante1aVia.empty());

    resp = Resposta({"018-000 = 99999", "019-001 = 10012025"});
    EXPECT_EQ(resp->QtdParcelas, 999);
    EXPECT_EQ(resp->Parcelas.size(), 999u);
}

// At most one quote comes off each end. Inner quotes and blanks stay, a lone trailing quote is
// dropped, and a single quote leaves empty text.
TEST(AjustaLinhaImagemComprovante, RemovesOneQuoteAtEachEnd) {
    EXPECT_EQ(TPdvTEFDRespTXT::AjustaLinhaImagemComprovante("\"  A  \""), "  A  ");
    EXPECT_EQ(TPdvTEFDRespTXT::AjustaLinhaImagemComprovante("\"\"A\"\""), "\"A\"");
    EXPECT_EQ(TPdvTEFDRespTXT::AjustaLinhaImagemComprovante("A\""), "A");
    EXPECT_EQ(TPdvTEFDRespTXT::AjustaLinhaImagemComprovante("\""), "");
}

// 5000 in field 020 reads as 50.00. An instalment with an amount but no 019 due date is not built
// at all.
TEST(TPdvTEFDRespTXT, Instalments) {
    auto resp = Resposta({"018-000 = 1", "019-001 = 10012025", "020-001 = 5000", "021-001 = 77"});
    ASSERT_EQ(resp->Parcelas.size(), 1u);
    EXPECT_EQ(resp->Parcelas[0].Vencimento, Data(2025, 1, 10));
    EXPECT_DOUBLE_EQ(resp->Parcelas[0].Valor, 50.00);
    EXPECT_EQ(resp->Parcelas[0].NSUParcela, "77");

    resp = Resposta({"018-000 = 1", "020-001 = 5000"});
    EXPECT_TRUE(resp->Parcelas.empty());
}

struct Tipo {
    std::string name;
    int tipo;
    TPdvTEFRespTipoOperacao operacao;
    bool debito, credito;
    TPdvTEFRespParceladoPor parceladoPor;
};

class TipoTransacao : public testing::TestWithParam<Tipo> {};

// Field 017 is 9 in every case, and only type 40 comes out as parcelled, by the administrator.
// Field 024 is present so that the post-dated type has its date.
TEST_P(TipoTransacao, ClassifiesTheOperation) {
    const Tipo& c = GetParam();
    const auto resp =
        Resposta({"011-000 = " + std::to_string(c.tipo), "017-000 = 9", "024-000 = 01022025"});
    EXPECT_EQ(resp->TipoOperacao, c.operacao);
    EXPECT_EQ(resp->Debito, c.debito);
    EXPECT_EQ(resp->Credito, c.credito);
    EXPECT_EQ(resp->ParceladoPor, c.parceladoPor);
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, TipoTransacao,
    testing::Values(Tipo{"CreditCash", 10, opAvista, false, true, parcNenhum},
                    Tipo{"CreditInstalments", 12, opParcelado, false, true, parcNenhum},
                    Tipo{"DebitCash", 20, opAvista, true, false, parcNenhum},
                    Tipo{"DebitPostDated", 21, opPreDatado, true, false, parcNenhum},
                    Tipo{"DebitInstalmentsByTheAdministrator", 40, opParcelado, true, false,
                         parcADM},
                    Tipo{"Other", 99, opOutras, false, false, parcNenhum}),
    support::CaseName());

// Read alone, 0 means parcelled by the store, 1 by the administrator and 2 by neither.
TEST(TPdvTEFDRespTXT, InstalmentKindFromField017) {
    EXPECT_EQ(Resposta({"017-000 = 0"})->ParceladoPor, parcLoja);
    EXPECT_EQ(Resposta({"017-000 = 1"})->ParceladoPor, parcADM);
    EXPECT_EQ(Resposta({"017-000 = 2"})->ParceladoPor, parcNenhum);
}

// Type 24 takes its post-dated date from field 024.
TEST(TPdvTEFDRespTXT, PostDatedTakesField024) {
    EXPECT_EQ(Resposta({"011-000 = 24", "024-000 = 01022025"})->DataPreDatado, Data(2025, 2, 1));
}

// A line with no equals sign does not replace the header read from 000-000.
TEST(TPdvTEFDRespTXT, LineWithoutEqualsSignIsNotTheHeader) {
    const auto resp = Resposta({"000-000 = CRT", "lixo", "999-999 = 0"});
    EXPECT_EQ(resp->Header(), "CRT");
}

// BIN is fed by 010-004 and 136-000, CNPJCredenciadora by 010-001 and 600-000,
// UltimosQuatroDigitos by 010-005 and DataExpiracao by 300-001. When two lines feed the same
// property, the later one in the file wins.
TEST(TPdvTEFDRespTXT, LaterLineWinsForTheSameProperty) {
    const auto resp = Resposta({"010-004 = 411111", "136-000 = 522222", "010-001 = 1",
                                "600-000 = 2", "010-005 = 1234", "300-001 = 12/30"});
    EXPECT_EQ(resp->BIN, "522222");
    EXPECT_EQ(resp->NFCeSAT.CNPJCredenciadora, "2");
    EXPECT_EQ(resp->NFCeSAT.UltimosQuatroDigitos, "1234");
    EXPECT_EQ(resp->NFCeSAT.DataExpiracao, "12/30");
}

// Each field of a response, alone in its file, reaches the one property the exchange files give
// it, text and integers alike; the system's own 899 fields too.
TEST(TPdvTEFDRespTXT, EachFieldReachesItsProperty) {
    using R = TPdvTEFDRespTXT;
    // Each text case pairs one line with the getter that must return X from it.
    const struct {
        const char* linha;
        std::function<std::string(const R&)> texto;
    } textos[] = {
        {"000-000 = X", [](const R& r) { return r.Header(); }},
        {"002-000 = X", [](const R& r) { return r.DocumentoVinculado; }},
        {"005-000 = X", [](const R& r) { return r.CMC7; }},
        {"007-000 = X", [](const R& r) { return r.DocumentoPessoa; }},
        {"009-000 = X", [](const R& r) { return r.StatusTransacao; }},
        {"010-000 = X", [](const R& r) { return r.Rede; }},
        {"010-001 = X", [](const R& r) { return r.NFCeSAT.CNPJCredenciadora; }},
        {"010-004 = X", [](const R& r) { return r.BIN; }},
        {"010-005 = X", [](const R& r) { return r.NFCeSAT.UltimosQuatroDigitos; }},
        {"012-000 = X", [](const R& r) { return r.NSU; }},
        {"013-000 = X", [](const R& r) { return r.CodigoAutorizacaoTransacao; }},
        {"025-000 = X", [](const R& r) { return r.NSUTransacaoCancelada; }},
        {"027-000 = X", [](const R& r) { return r.Finalizacao; }},
        {"030-000 = X", [](const R& r) { return r.TextoEspecialOperador; }},
        {"031-000 = X", [](const R& r) { return r.TextoEspecialCliente; }},
        {"032-000 = X", [](const R& r) { return r.Autenticacao; }},
        {"033-000 = X", [](const R& r) { return r.Banco; }},
        {"034-000 = X", [](const R& r) { return r.Agencia; }},
        {"035-000 = X", [](const R& r) { return r.AgenciaDC; }},
        {"036-000 = X", [](const R& r) { return r.Conta; }},
        {"037-000 = X", [](const R& r) { return r.ContaDC; }},
        {"038-000 = X", [](const R& r) { return r.Cheque; }},
        {"039-000 = X", [](const R& r) { return r.ChequeDC; }},
        {"040-000 = X", [](const R& r) { return r.NomeAdministradora; }},
        {"131-000 = X", [](const R& r) { return r.Instituicao; }},
        {"132-000 = X", [](const R& r) { return r.CodigoBandeiraPadrao; }},
        {"136-000 = X", [](const R& r) { return r.BIN; }},
        {"300-001 = X", [](const R& r) { return r.NFCeSAT.DataExpiracao; }},
        {"300-002 = X", [](const R& r) { return r.NFCeSAT.DonoCartao; }},
        {"600-000 = X", [](const R& r) { return r.NFCeSAT.CNPJCredenciadora; }},
        {"601-000 = X", [](const R& r) { return r.NFCeSAT.Bandeira; }},
        {"602-000 = X", [](const R& r) { return r.NFCeSAT.Autorizacao; }},
        {"603-000 = X", [](const R& r) { return r.NFCeSAT.CodCredenciadora; }},
        {"999-999 = X", [](const R& r) { return r.Trailer; }},
        {"899-002 = X", [](const R& r) { return r.IndiceFPG_ECF(); }},
        {"899-100 = X", [](const R& r) { return r.Header(); }},
        {"899-102 = X", [](const R& r) { return r.DocumentoVinculado; }},
        {"899-104 = X", [](const R& r) { return r.Rede; }},
        {"899-502 = X", [](const R& r) { return r.SerialPOS; }},
        {"899-503 = X", [](const R& r) { return r.Estabelecimento; }},
    };
    // Each line is parsed alone, so its getter must see X with no other field present.
    for (const auto& c : textos) {
        EXPECT_EQ(c.texto(*Resposta({c.linha})), "X") << c.linha;
    }
    // Integer fields use the same pattern, each expecting 7.
    const struct {
        const char* linha;
        std::function<std::int64_t(const R&)> numero;
    } numeros[] = {
        {"001-000 = 7", [](const R& r) { return r.ID(); }},
        {"004-000 = 7", [](const R& r) { return r.Moeda; }},
        {"011-000 = 7", [](const R& r) { return r.TipoTransacao; }},
        {"014-000 = 7", [](const R& r) { return r.NumeroLoteTransacao; }},
        {"017-000 = 7", [](const R& r) { return r.TipoParcelamento; }},
        {"018-000 = 7", [](const R& r) { return r.QtdParcelas; }},
        {"028-000 = 7", [](const R& r) { return r.QtdLinhasComprovante; }},
        {"899-003 = 7", [](const R& r) { return r.OrdemPagamento(); }},
        {"899-101 = 7", [](const R& r) { return r.ID(); }},
        {"899-500 = 7", [](const R& r) { return r.IdPagamento; }},
        {"899-501 = 7", [](const R& r) { return r.IdRespostaFiscal; }},
    };
    for (const auto& c : numeros) {
        EXPECT_EQ(c.numero(*Resposta({c.linha})), 7) << c.linha;
    }
    // Single-character, amount and flag fields are checked one by one: 700 cents is 7.0, and S in
    // 899-001 sets CNFEnviado.
    EXPECT_EQ(Resposta({"006-000 = J"})->TipoPessoa, 'J');
    EXPECT_DOUBLE_EQ(Resposta({"003-000 = 700"})->ValorTotal, 7.0);
    EXPECT_DOUBLE_EQ(Resposta({"899-103 = 700"})->ValorTotal, 7.0);
    EXPECT_TRUE(Resposta({"899-001 = S"})->CNFEnviado());
    // Dates in fields 008, 024 and 022 alone equal that day. The time and timestamp fields are
    // only checked to give a value above 0.
    const tef::TDateTime dia = Data(2024, 12, 31);
    EXPECT_DOUBLE_EQ(Resposta({"008-000 = 31122024"})->DataCheque, dia);
    EXPECT_DOUBLE_EQ(Resposta({"024-000 = 31122024"})->DataPreDatado, dia);
    EXPECT_DOUBLE_EQ(Resposta({"022-000 = 31122024"})->DataHoraTransacaoComprovante, dia);
    EXPECT_GT(Resposta({"023-000 = 120000"})->DataHoraTransacaoComprovante, 0);
    EXPECT_GT(Resposta({"015-000 = 3112120000"})->DataHoraTransacaoHost, 0);
    EXPECT_GT(Resposta({"016-000 = 3112120000"})->DataHoraTransacaoLocal, 0);
    EXPECT_GT(Resposta({"026-000 = 3112120000"})->DataHoraTransacaoCancelada, 0);
}

// The 899 lines come after 003, so 899-103 = 250 replaces the amount 1000 and gives 12.50.
// 899-100, 899-101 and 899-104 replace the header, ID and network, and a lower-case s still counts
// as CNF sent.
TEST(TPdvTEFDRespTXT, InternalFields) {
    const auto resp = Resposta({"003-000 = 1000", "899-001 = s", "899-002 = 01", "899-003 = 2",
                                "899-100 = CNC", "899-101 = 9", "899-103 = 250", "899-104 = OUTRA",
                                "899-500 = 5", "899-502 = POS1", "899-999 = x"});
    EXPECT_TRUE(resp->CNFEnviado());
    EXPECT_EQ(resp->IndiceFPG_ECF(), "01");
    EXPECT_EQ(resp->OrdemPagamento(), 2);
    EXPECT_EQ(resp->Header(), "CNC");
    EXPECT_EQ(resp->ID(), 9);
    EXPECT_DOUBLE_EQ(resp->ValorTotal, 12.50);
    EXPECT_EQ(resp->Rede, "OUTRA");
    EXPECT_EQ(resp->IdPagamento, 5);
    EXPECT_EQ(resp->SerialPOS, "POS1");
}

// SetCNFEnviado writes S or N into 899-001. An empty IndiceFPG_ECF removes 899-002, while order 0
// is written as 0 rather than removed. The backup path is trimmed.
TEST(TPdvTEFDResp, SettersWriteInternalFields) {
    TPdvTEFDRespTXT resp;
    const auto campo = [&](int seq) { return resp.Conteudo().LeInformacao(899, seq).AsString(); };
    resp.SetCNFEnviado(false);
    EXPECT_EQ(campo(1), "N");
    resp.SetCNFEnviado(true);
    EXPECT_EQ(campo(1), "S");
    resp.SetIndiceFPG_ECF("01");
    EXPECT_EQ(campo(2), "01");
    resp.SetIndiceFPG_ECF("");
    EXPECT_EQ(resp.Conteudo().AchaLinha(899, 2), -1);
    resp.SetOrdemPagamento(0);
    EXPECT_EQ(campo(3), "0");
    resp.SetArqBackup("  /tmp/Pdv_TEF_DIAL_001.tef ");
    EXPECT_EQ(resp.ArqBackup(), "/tmp/Pdv_TEF_DIAL_001.tef");
}

// Assign copies the six lines, derives the properties again and also carries TipoGP, ArqBackup,
// ArqRespPendente and ViaClienteReduzida. Clearing the source afterwards leaves the copy whole.
TEST(TPdvTEFDResp, AssignCopiesAndDerivesAgain) {
    auto origem = Resposta({"000-000 = CRT", "003-000 = 2590", "012-000 = 55", "028-000 = 1",
                            "029-001 = \"X\"", "899-002 = 01"});
    origem->TipoGP = gpTefDial;
    origem->SetArqBackup("/b/Pdv_TEF_DIAL_001.tef");
    origem->ArqRespPendente = "/r/intpos.001";
    origem->ViaClienteReduzida = true;

    TPdvTEFDRespTXT copia;
    copia.Assign(*origem);
    origem->Clear();
    EXPECT_EQ(origem->TipoGP, gpTefDial);  // Clear keeps the gateway kind
    EXPECT_EQ(copia.TipoGP, gpTefDial);
    EXPECT_EQ(copia.Header(), "CRT");
    EXPECT_EQ(copia.NSU, "55");
    EXPECT_DOUBLE_EQ(copia.ValorTotal, 25.90);
    EXPECT_EQ(copia.IndiceFPG_ECF(), "01");
    EXPECT_EQ(copia.ArqBackup(), "/b/Pdv_TEF_DIAL_001.tef");
    EXPECT_EQ(copia.ArqRespPendente, "/r/intpos.001");
    EXPECT_TRUE(copia.ViaClienteReduzida);
    EXPECT_EQ(copia.ImagemComprovante1aVia, (Linhas{"X"}));
    EXPECT_EQ(copia.Conteudo().Count(), 6);
}

// Builds a bare gateway response with the given ValorTotal, Saque, Desconto and payment order.
std::unique_ptr<TPdvTEFDResp> Pago(double valor, double saque, double desconto, int ordem) {
    auto resp = std::make_unique<TPdvTEFDResp>();
    resp->ValorTotal = valor;
    resp->Saque = saque;
    resp->Desconto = desconto;
    resp->SetOrdemPagamento(ordem);
    return resp;
}

// TotalPago subtracts Saque, so the second entry pays 20.00 - 5.00 = 15.00, and TotalDesconto is
// reported as negative. SaldoRestante counts only gateway responses of order 0 and adds Desconto
// back, giving 100 - (30.10 + 15.00 + 1.50).
TEST(TPdvTEFDRespostasPendentes, Totals) {
    TPdvTEFDRespostasPendentes lista;
    EXPECT_EQ(lista.SaldoAPagar(), 0);
    lista.SetSaldoAPagar(100);
    lista.Add(Pago(30.10, 0, 0, 0));
    lista.Add(Pago(20.00, 5.00, 1.50, 0));
    lista.Add(Pago(40.00, 0, 0, 1));  // already on the host: not in SaldoRestante
    auto generica = std::make_unique<TPdvTEFResp>();
    generica->ValorTotal = 7;
    lista.Add(std::move(generica));  // not a gateway response: not in SaldoRestante

    EXPECT_DOUBLE_EQ(lista.TotalPago(), 30.10 + 15.00 + 40.00 + 7);
    EXPECT_DOUBLE_EQ(lista.TotalDesconto(), -1.50);
    EXPECT_DOUBLE_EQ(lista.SaldoRestante(), 100 - (30.10 + 16.50));

    lista.Delete(0);
    EXPECT_EQ(lista.Count(), 3);
    lista.Clear();
    EXPECT_TRUE(lista.Empty());
}

// Totals round to cents with ties to even. 0.125 gives 0.12, and 0.125 + 0.01 = 0.135 gives 0.14.
TEST(TPdvTEFRespostasPendentes, TotalsRoundHalvesToEven) {
    TPdvTEFRespostasPendentes lista;
    lista.Add(Pago(0.125, 0, 0.125, 0));
    EXPECT_DOUBLE_EQ(lista.TotalPago(), 0.12);
    EXPECT_DOUBLE_EQ(lista.TotalDesconto(), -0.12);
    lista.Add(Pago(0.01, 0, 0, 0));
    EXPECT_DOUBLE_EQ(lista.TotalPago(), 0.14);  // 0.135 -> 0.14
}

}  // namespace
