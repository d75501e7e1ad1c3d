/*
 * Tests TPdvTEFDReq, which builds a request as numbered fields in its Conteudo, each line written
 * as NNN-SSS = value. Each setter writes a single field and normalises its value on the way:
 * amounts become cents, documents are reduced to digits, codes are trimmed, and a timestamp is
 * split into date and time. A zero or emptied value removes the field instead of writing it.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "tef/TPdvTEFDReq.h"

namespace {

// The request file is compared byte for byte. It must hold the header, ID, linked document, amount
// in cents and currency, then the trailer, each line ending in CRLF.
TEST(TPdvTEFDReq, SaleRequestOfSixLines) {
    support::TempDir dir;
    TPdvTEFDReq req;
    req.SetHeader("CRT");
    req.SetID(43211);
    req.SetDocumentoVinculado("123456");
    req.SetValorTotal(25.90);
    req.SetMoeda(0);
    req.GravaInformacao(999, 999, "0");
    req.Conteudo().GravarArquivo(dir.File("intpos.001"), true);
    EXPECT_EQ(support::ReadFile(dir.File("intpos.001")),
              "000-000 = CRT\r\n"
              "001-000 = 43211\r\n"
              "002-000 = 123456\r\n"
              "003-000 = 2590\r\n"
              "004-000 = 0\r\n"
              "999-999 = 0\r\n");
}

TEST(TPdvTEFDReq, SettersWriteTheirFields) {
    TPdvTEFDReq req;
    // Reads the text of field id at sequence 0.
    const auto campo = [&](int id) { return req.Conteudo().LeInformacao(id, 0).AsString(); };

    // 0.05 is written as 005 cents. Setting 0 afterwards removes field 3, so AchaLinha reports -1.
    req.SetValorTotal(0.05);
    EXPECT_EQ(campo(3), "005");
    req.SetValorTotal(0);
    EXPECT_EQ(req.Conteudo().AchaLinha(3, 0), -1);

    // SetID(0) removes the field that SetID(7) wrote rather than writing 0.
    req.SetID(7);
    req.SetID(0);
    EXPECT_EQ(req.Conteudo().AchaLinha(1, 0), -1);

    // Only the digits of the linked document are kept, in both the field and the getter. Text with
    // no digits removes the field.
    req.SetDocumentoVinculado("12.345-A");
    EXPECT_EQ(campo(2), "12345");
    EXPECT_EQ(req.DocumentoVinculado(), "12345");
    req.SetDocumentoVinculado("A-");
    EXPECT_EQ(req.Conteudo().AchaLinha(2, 0), -1);

    // The NSU and the authorisation code are trimmed of surrounding blanks.
    req.SetNSU(" 0012 ");
    EXPECT_EQ(campo(12), "0012");
    req.SetCodigoAutorizacaoTransacao(" AB1 ");
    EXPECT_EQ(campo(13), "AB1");
    req.SetRede("REDE");
    req.SetFinalizacao("F1");
    req.SetTipoPessoa('J');
    EXPECT_EQ(campo(10), "REDE");
    EXPECT_EQ(campo(27), "F1");
    EXPECT_EQ(campo(6), "J");

    tef::TDateTime data = 0;
    tef::TDateTime hora = 0;
    ASSERT_TRUE(tef::TryEncodeDate(2024, 12, 31, data));
    ASSERT_TRUE(tef::TryEncodeTime(23, 5, 9, 0, hora));
    // One timestamp fills two fields: 22 with the date as DDMMYYYY and 23 with the time as HHMMSS.
    req.SetDataHoraTransacaoComprovante(data + hora);
    EXPECT_EQ(campo(22), "31122024");
    EXPECT_EQ(campo(23), "230509");

    // Clear removes every field and resets the properties, with TipoPessoa back to 'F'.
    req.Clear();
    EXPECT_EQ(req.Conteudo().Count(), 0);
    EXPECT_EQ(req.TipoPessoa(), 'F');
    EXPECT_EQ(req.NSU(), "");
    EXPECT_EQ(req.DataHoraTransacaoComprovante(), 0);
}

// Each text property writes the one field the exchange files give it, and only that one.
TEST(TPdvTEFDReq, EachTextPropertyWritesItsField) {
    using Setter = void (TPdvTEFDReq::*)(const std::string&);
    // Pairs each text setter with the exact line it must produce for the value X.
    const struct {
        Setter setter;
        const char* linha;
    } cases[] = {
        {&TPdvTEFDReq::SetHeader, "000-000 = X"},
        {&TPdvTEFDReq::SetCMC7, "005-000 = X"},
        {&TPdvTEFDReq::SetDocumentoPessoa, "007-000 = X"},
        {&TPdvTEFDReq::SetRede, "010-000 = X"},
        {&TPdvTEFDReq::SetNSU, "012-000 = X"},
        {&TPdvTEFDReq::SetCodigoAutorizacaoTransacao, "013-000 = X"},
        {&TPdvTEFDReq::SetFinalizacao, "027-000 = X"},
        {&TPdvTEFDReq::SetBanco, "033-000 = X"},
        {&TPdvTEFDReq::SetAgencia, "034-000 = X"},
        {&TPdvTEFDReq::SetAgenciaDC, "035-000 = X"},
        {&TPdvTEFDReq::SetConta, "036-000 = X"},
        {&TPdvTEFDReq::SetContaDC, "037-000 = X"},
        {&TPdvTEFDReq::SetCheque, "038-000 = X"},
        {&TPdvTEFDReq::SetChequeDC, "039-000 = X"},
    };
    // A fresh request per case proves that the setter writes exactly one line.
    for (const auto& c : cases) {
        TPdvTEFDReq req;
        (req.*c.setter)("X");
        ASSERT_EQ(req.Conteudo().Count(), 1) << c.linha;
        EXPECT_EQ(req.Conteudo().Linha(0).Linha(), c.linha);
    }
    TPdvTEFDReq req;
    req.SetMoeda(986);
    tef::TDateTime data = 0;
    ASSERT_TRUE(tef::TryEncodeDate(2024, 12, 31, data));
    req.SetDataCheque(data);
    // Texto joins the lines with CRLF and adds none after the last. Currency 986 goes to field 4
    // and the cheque date, as DDMMYYYY, to field 8.
    EXPECT_EQ(req.Conteudo().Texto(), "004-000 = 986\r\n008-000 = 31122024");
}

// The amount is converted to cents once; what the property holds is what the field says.
TEST(TPdvTEFDReq, AmountKeptAsTheCentsWritten) {
    // 0.015 is written as 2 cents, and ValorTotal then reads 0.02, the value written rather than
    // the value passed. 10.004 likewise reads back as 10.0.
    TPdvTEFDReq req;
    req.SetValorTotal(0.015);
    EXPECT_EQ(req.Conteudo().LeInformacao(3, 0).AsString(), "002");
    EXPECT_DOUBLE_EQ(req.ValorTotal(), 0.02);
    req.SetValorTotal(10.004);
    EXPECT_EQ(req.Conteudo().LeInformacao(3, 0).AsString(), "1000");
    EXPECT_DOUBLE_EQ(req.ValorTotal(), 10.0);
}

}  // namespace
