/*
 * Builds a gateway request as a list of fields. Each setter normalizes its input where needed
 * (digits only, trimmed, whole cents), stores the result in its member, and then writes that
 * stored value into FConteudo under the field's id with sequence 0. Most text fields share one
 * path through Texto. Clear resets the members directly instead of going through the setters.
 */
#include "tef/TPdvTEFDReq.h"

#include "platform/CodePage.h"
#include "tef/CamposTEF.h"
#include "tef/Decimal.h"

void TPdvTEFDReq::Clear() {
    FConteudo.Clear();
    FHeader.clear();
    FID = 0;
    FDocumentoVinculado.clear();
    FValorTotal = 0;
    FMoeda = 0;
    FCMC7.clear();
    // 'F' is only the member's default: field 006-000 is not in Conteudo until SetTipoPessoa is
    // called.
    FTipoPessoa = 'F';
    FDocumentoPessoa.clear();
    FDataCheque = 0;
    FRede.clear();
    FNSU.clear();
    FCodigoAutorizacaoTransacao.clear();
    FDataHoraTransacaoComprovante = 0;
    FFinalizacao.clear();
    FBanco.clear();
    FAgencia.clear();
    FAgenciaDC.clear();
    FConta.clear();
    FContaDC.clear();
    FCheque.clear();
    FChequeDC.clear();
}

// The member is written, not the argument, so the getter returns exactly the normalized text that
// was sent. Taking valor by value lets temporaries from SoDigitos or Trim be moved in without a
// copy.
void TPdvTEFDReq::Texto(std::string& campo, int identificacao, std::string valor) {
    campo = std::move(valor);
    FConteudo.GravaInformacao(identificacao, 0, campo);
}

void TPdvTEFDReq::SetHeader(const std::string& valor) {
    Texto(FHeader, tef::campo::Header, valor);
}

void TPdvTEFDReq::SetID(int valor) {
    FID = valor;
    TPdvInformacao info;
    info.SetAsInteger(valor);
    FConteudo.GravaInformacao(tef::campo::ID, 0, info);
}

void TPdvTEFDReq::SetDocumentoVinculado(const std::string& valor) {
    Texto(FDocumentoVinculado, tef::campo::DocumentoVinculado, tef::SoDigitos(valor));
}

void TPdvTEFDReq::SetValorTotal(double valor) {
    // For example, 10.999 becomes 1100 cents, so FValorTotal is 11.00, and that rounded value is
    // what the info object carries.
    const std::int64_t centavos = tef::EmCentavos(valor);
    FValorTotal = static_cast<double>(centavos) / 100.0;
    TPdvInformacao info;
    info.SetAsFloat(FValorTotal);
    FConteudo.GravaInformacao(tef::campo::ValorTotal, 0, info);
}

void TPdvTEFDReq::SetMoeda(int valor) {
    FMoeda = valor;
    // The value goes in as to_string text, so 0 becomes "0", a non-empty text, which is why this
    // field is written even for zero.
    FConteudo.GravaInformacao(tef::campo::Moeda, 0, std::to_string(valor));
}

void TPdvTEFDReq::SetCMC7(const std::string& valor) {
    Texto(FCMC7, tef::campo::CMC7, valor);
}

void TPdvTEFDReq::SetTipoPessoa(char valor) {
    FTipoPessoa = valor;
    // A '\0' becomes empty text. Any other byte is converted from Windows-1252 to UTF-8, so a byte
    // above 0x7F can become more than one byte in the field.
    FConteudo.GravaInformacao(
        tef::campo::TipoPessoa, 0,
        valor == '\0' ? std::string() : platform::Cp1252ToUtf8(std::string(1, valor)));
}

void TPdvTEFDReq::SetDocumentoPessoa(const std::string& valor) {
    Texto(FDocumentoPessoa, tef::campo::DocumentoPessoa, valor);
}

void TPdvTEFDReq::SetDataCheque(tef::TDateTime valor) {
    FDataCheque = valor;
    TPdvInformacao info;
    info.SetAsDate(valor);
    FConteudo.GravaInformacao(tef::campo::DataCheque, 0, info);
}

void TPdvTEFDReq::SetRede(const std::string& valor) {
    Texto(FRede, tef::campo::Rede, valor);
}

void TPdvTEFDReq::SetNSU(const std::string& valor) {
    Texto(FNSU, tef::campo::NSU, tef::Trim(valor));
}

void TPdvTEFDReq::SetCodigoAutorizacaoTransacao(const std::string& valor) {
    Texto(FCodigoAutorizacaoTransacao, tef::campo::CodigoAutorizacaoTransacao, tef::Trim(valor));
}

void TPdvTEFDReq::SetDataHoraTransacaoComprovante(tef::TDateTime valor) {
    FDataHoraTransacaoComprovante = valor;
    // One info object serves both fields: it is first set as the date for 022-000, then reset as
    // the time of the same valor for 023-000.
    TPdvInformacao info;
    info.SetAsDate(valor);
    FConteudo.GravaInformacao(tef::campo::DataTransacaoComprovante, 0, info);
    info.SetAsTime(valor);
    FConteudo.GravaInformacao(tef::campo::HoraTransacaoComprovante, 0, info);
}

void TPdvTEFDReq::SetFinalizacao(const std::string& valor) {
    Texto(FFinalizacao, tef::campo::Finalizacao, valor);
}

void TPdvTEFDReq::SetBanco(const std::string& valor) {
    Texto(FBanco, tef::campo::Banco, valor);
}
void TPdvTEFDReq::SetAgencia(const std::string& valor) {
    Texto(FAgencia, tef::campo::Agencia, valor);
}
void TPdvTEFDReq::SetAgenciaDC(const std::string& valor) {
    Texto(FAgenciaDC, tef::campo::AgenciaDC, valor);
}
void TPdvTEFDReq::SetConta(const std::string& valor) {
    Texto(FConta, tef::campo::Conta, valor);
}
void TPdvTEFDReq::SetContaDC(const std::string& valor) {
    Texto(FContaDC, tef::campo::ContaDC, valor);
}
void TPdvTEFDReq::SetCheque(const std::string& valor) {
    Texto(FCheque, tef::campo::Cheque, valor);
}
void TPdvTEFDReq::SetChequeDC(const std::string& valor) {
    Texto(FChequeDC, tef::campo::ChequeDC, valor);
}
