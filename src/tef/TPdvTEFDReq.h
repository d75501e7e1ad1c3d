#pragma once

#include <string>

#include "tef/TDateTime.h"
#include "tef/TPdvTEFArquivo.h"

// A request to the gateway program. Every setter stores its value and writes its field into
// Conteudo at once; a value that ends up empty (or a zero amount, ID or date) removes the field.
class TPdvTEFDReq {
  public:
    TPdvTEFDReq() { Clear(); }

    // Empties Conteudo (writing nothing) and resets every property: texts empty, numbers and
    // dates 0, TipoPessoa "F".
    void Clear();

    // Writes any other field; an empty text removes it.
    void GravaInformacao(int Identificacao, int Sequencia, const std::string& Informacao) {
        FConteudo.GravaInformacao(Identificacao, Sequencia, Informacao);
    }
    const TPdvTEFArquivo& Conteudo() const { return FConteudo; }
    TPdvTEFArquivo& Conteudo() { return FConteudo; }

    // 000-000: the operation code ("ATV", "CRT", "CNF", ...).
    const std::string& Header() const { return FHeader; }
    void SetHeader(const std::string& valor);
    // 001-000.
    int ID() const { return FID; }
    void SetID(int valor);
    // 002-000: only the digits 0 to 9 are kept, in the property as well.
    const std::string& DocumentoVinculado() const { return FDocumentoVinculado; }
    void SetDocumentoVinculado(const std::string& valor);
    // 003-000 in cents ("2590" for 25.90). The amount is brought to whole cents once (halves
    // away from zero) and that value is both kept and written: ValorTotal() reads back what was
    // sent. Throws EConvertError for an amount that is not finite or does not fit.
    double ValorTotal() const { return FValorTotal; }
    void SetValorTotal(double valor);
    // 004-000, written also when 0.
    int Moeda() const { return FMoeda; }
    void SetMoeda(int valor);
    // 005-000.
    const std::string& CMC7() const { return FCMC7; }
    void SetCMC7(const std::string& valor);
    // 006-000: one Windows-1252 character ("F" person, "J" company).
    char TipoPessoa() const { return FTipoPessoa; }
    void SetTipoPessoa(char valor);
    // 007-000.
    const std::string& DocumentoPessoa() const { return FDocumentoPessoa; }
    void SetDocumentoPessoa(const std::string& valor);
    // 008-000, DDMMYYYY.
    tef::TDateTime DataCheque() const { return FDataCheque; }
    void SetDataCheque(tef::TDateTime valor);
    // 010-000.
    const std::string& Rede() const { return FRede; }
    void SetRede(const std::string& valor);
    // 012-000, trimmed.
    const std::string& NSU() const { return FNSU; }
    void SetNSU(const std::string& valor);
    // 013-000, trimmed.
    const std::string& CodigoAutorizacaoTransacao() const { return FCodigoAutorizacaoTransacao; }
    void SetCodigoAutorizacaoTransacao(const std::string& valor);
    // The date into 022-000 (DDMMYYYY) and the time into 023-000 (HHNNSS).
    tef::TDateTime DataHoraTransacaoComprovante() const { return FDataHoraTransacaoComprovante; }
    void SetDataHoraTransacaoComprovante(tef::TDateTime valor);
    // 027-000.
    const std::string& Finalizacao() const { return FFinalizacao; }
    void SetFinalizacao(const std::string& valor);
    // 033-000 to 039-000.
    const std::string& Banco() const { return FBanco; }
    void SetBanco(const std::string& valor);
    const std::string& Agencia() const { return FAgencia; }
    void SetAgencia(const std::string& valor);
    const std::string& AgenciaDC() const { return FAgenciaDC; }
    void SetAgenciaDC(const std::string& valor);
    const std::string& Conta() const { return FConta; }
    void SetConta(const std::string& valor);
    const std::string& ContaDC() const { return FContaDC; }
    void SetContaDC(const std::string& valor);
    const std::string& Cheque() const { return FCheque; }
    void SetCheque(const std::string& valor);
    const std::string& ChequeDC() const { return FChequeDC; }
    void SetChequeDC(const std::string& valor);

  private:
    void Texto(std::string& campo, int identificacao, std::string valor);

    TPdvTEFArquivo FConteudo;
    std::string FHeader;
    int FID = 0;
    std::string FDocumentoVinculado;
    double FValorTotal = 0;
    int FMoeda = 0;
    std::string FCMC7;
    char FTipoPessoa = 'F';
    std::string FDocumentoPessoa;
    tef::TDateTime FDataCheque = 0;
    std::string FRede;
    std::string FNSU;
    std::string FCodigoAutorizacaoTransacao;
    tef::TDateTime FDataHoraTransacaoComprovante = 0;
    std::string FFinalizacao;
    std::string FBanco, FAgencia, FAgenciaDC, FConta, FContaDC, FCheque, FChequeDC;
};
