#include "tef/TPdvTEFDReq.h"

#include "platform/CodePage.h"
#include "tef/Decimal.h"

void TPdvTEFDReq::Clear() {
    FConteudo.Clear();
    FHeader.clear();
    FID = 0;
    FDocumentoVinculado.clear();
    FValorTotal = 0;
    FMoeda = 0;
    FCMC7.clear();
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

void TPdvTEFDReq::Texto(std::string& campo, int identificacao, std::string valor) {
    campo = std::move(valor);
    FConteudo.GravaInformacao(identificacao, 0, campo);
}

void TPdvTEFDReq::SetHeader(const std::string& valor) {
    Texto(FHeader, 0, valor);
}

void TPdvTEFDReq::SetID(int valor) {
    FID = valor;
    TPdvInformacao info;
    info.SetAsInteger(valor);
    FConteudo.GravaInformacao(1, 0, info);
}

void TPdvTEFDReq::SetDocumentoVinculado(const std::string& valor) {
    Texto(FDocumentoVinculado, 2, tef::SoDigitos(valor));
}

void TPdvTEFDReq::SetValorTotal(double valor) {
    const std::int64_t centavos = tef::EmCentavos(valor);
    FValorTotal = static_cast<double>(centavos) / 100.0;
    TPdvInformacao info;
    info.SetAsFloat(FValorTotal);
    FConteudo.GravaInformacao(3, 0, info);
}

void TPdvTEFDReq::SetMoeda(int valor) {
    FMoeda = valor;
    FConteudo.GravaInformacao(4, 0, std::to_string(valor));
}

void TPdvTEFDReq::SetCMC7(const std::string& valor) {
    Texto(FCMC7, 5, valor);
}

void TPdvTEFDReq::SetTipoPessoa(char valor) {
    FTipoPessoa = valor;
    FConteudo.GravaInformacao(
        6, 0, valor == '\0' ? std::string() : platform::Cp1252ToUtf8(std::string(1, valor)));
}

void TPdvTEFDReq::SetDocumentoPessoa(const std::string& valor) {
    Texto(FDocumentoPessoa, 7, valor);
}

void TPdvTEFDReq::SetDataCheque(tef::TDateTime valor) {
    FDataCheque = valor;
    TPdvInformacao info;
    info.SetAsDate(valor);
    FConteudo.GravaInformacao(8, 0, info);
}

void TPdvTEFDReq::SetRede(const std::string& valor) {
    Texto(FRede, 10, valor);
}

void TPdvTEFDReq::SetNSU(const std::string& valor) {
    Texto(FNSU, 12, tef::Trim(valor));
}

void TPdvTEFDReq::SetCodigoAutorizacaoTransacao(const std::string& valor) {
    Texto(FCodigoAutorizacaoTransacao, 13, tef::Trim(valor));
}

void TPdvTEFDReq::SetDataHoraTransacaoComprovante(tef::TDateTime valor) {
    FDataHoraTransacaoComprovante = valor;
    TPdvInformacao info;
    info.SetAsDate(valor);
    FConteudo.GravaInformacao(22, 0, info);
    info.SetAsTime(valor);
    FConteudo.GravaInformacao(23, 0, info);
}

void TPdvTEFDReq::SetFinalizacao(const std::string& valor) {
    Texto(FFinalizacao, 27, valor);
}

void TPdvTEFDReq::SetBanco(const std::string& valor) {
    Texto(FBanco, 33, valor);
}
void TPdvTEFDReq::SetAgencia(const std::string& valor) {
    Texto(FAgencia, 34, valor);
}
void TPdvTEFDReq::SetAgenciaDC(const std::string& valor) {
    Texto(FAgenciaDC, 35, valor);
}
void TPdvTEFDReq::SetConta(const std::string& valor) {
    Texto(FConta, 36, valor);
}
void TPdvTEFDReq::SetContaDC(const std::string& valor) {
    Texto(FContaDC, 37, valor);
}
void TPdvTEFDReq::SetCheque(const std::string& valor) {
    Texto(FCheque, 38, valor);
}
void TPdvTEFDReq::SetChequeDC(const std::string& valor) {
    Texto(FChequeDC, 39, valor);
}
