#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tef/TDateTime.h"
#include "tef/TPdvTEFArquivo.h"

enum TPdvTEFRespParceladoPor { parcNenhum, parcADM, parcLoja };
enum TPdvTEFRespTipoOperacao { opOutras, opAvista, opParcelado, opPreDatado };

// One instalment of a sale.
struct TPdvTEFRespParcela {
    tef::TDateTime Vencimento = 0;
    double Valor = 0;
    std::string NSUParcela;
};
using TPdvTEFRespParcelas = std::vector<TPdvTEFRespParcela>;

// Data for an electronic fiscal receipt, as the gateway reports it.
struct TPdvTEFRespNFCeSAT {
    std::string CodCredenciadora;
    std::string CNPJCredenciadora;
    std::string Bandeira;
    std::string Autorizacao;
    std::string DonoCartao;
    std::string DataExpiracao;
    std::string UltimosQuatroDigitos;
};

// A bill paid through a banking correspondent. Carried, copied and cleared with the response;
// the file exchange never fills it.
struct TPdvTEFRespCB {
    std::string Documento;
    double Valor = 0;
};
using TPdvTEFRespListaCB = std::vector<TPdvTEFRespCB>;

// The plain properties of a response, each a value that Assign copies and Clear resets.
struct TPdvTEFRespPropriedades {
    std::string DocumentoVinculado, CMC7, DocumentoPessoa, Rede, NSU, Finalizacao, StatusTransacao,
        CodigoAutorizacaoTransacao, NSUTransacaoCancelada, TextoEspecialOperador,
        TextoEspecialCliente, Autenticacao, Banco, Agencia, AgenciaDC, Conta, ContaDC, Cheque,
        ChequeDC, NomeAdministradora, Trailer, BIN, CodigoBandeiraPadrao, CodigoOperadoraCelular,
        NomeOperadoraCelular, NumeroRecargaCelular, ArqRespPendente, Instituicao, ModalidadePagto,
        ModalidadePagtoDescrita, ModalidadePagtoExtenso, CodigoRedeAutorizada, QRCode,
        IdCarteiraDigital, NomeCarteiraDigital, CodigoPSP, NSU_TEF, SerialPOS, Estabelecimento;
    int Moeda = 0, TipoTransacao = 0, TipoParcelamento = 0, QtdParcelas = 0,
        QtdLinhasComprovante = 0, IdPagamento = 0, IdRespostaFiscal = 0;
    std::int64_t NumeroLoteTransacao = 0;
    double ValorTotal = 0, ValorOriginal = 0, Saque = 0, Desconto = 0, TaxaServico = 0,
           ValorRecargaCelular = 0, ValorEntradaCDC = 0;
    tef::TDateTime DataCheque = 0, DataHoraTransacaoHost = 0, DataHoraTransacaoLocal = 0,
                   DataPreDatado = 0, DataHoraTransacaoCancelada = 0,
                   DataHoraTransacaoComprovante = 0, DataVencimento = 0, DataEntradaCDC = 0;
    char TipoPessoa = ' ';  // one Windows-1252 character
    bool Confirmar = false, ViaClienteReduzida = false, Debito = false, Credito = false,
         Voucher = false, Digitado = false, Sucesso = false;
    TPdvTEFRespParceladoPor ParceladoPor = parcNenhum;
    TPdvTEFRespTipoOperacao TipoOperacao = opOutras;

    TPdvTEFRespParcelas Parcelas;
    TPdvTEFRespListaCB CorrespBancarios;
    std::vector<std::string> ImagemComprovante1aVia;
    std::vector<std::string> ImagemComprovante2aVia;
    TPdvTEFRespNFCeSAT NFCeSAT;
};

// The generic response of a gateway: the lines as read (Conteudo) and the properties derived
// from them. Plain properties are public members (TPdvTEFRespPropriedades); those with a rule
// have accessors.
class TPdvTEFResp : public TPdvTEFRespPropriedades {
  public:
    TPdvTEFResp() = default;
    virtual ~TPdvTEFResp() = default;
    TPdvTEFResp(const TPdvTEFResp&) = delete;
    TPdvTEFResp& operator=(const TPdvTEFResp&) = delete;

    // Sucesso here; the file-exchange response judges its status text.
    virtual bool TransacaoAprovada() const { return Sucesso; }
    // Copies the lines, every property, the receipt lists and the sub-records, then derives the
    // properties again from the copied lines (ConteudoToProperty).
    virtual void Assign(const TPdvTEFResp& Source);
    // Derives the properties from Conteudo; nothing in the generic response.
    virtual void ConteudoToProperty() {}
    // The internal fields 899-SSS that the system itself writes into a response's lines.
    virtual void ProcessarTipoInterno(const TPdvTEFLinha& Linha);
    // Empties the lines and lists and resets every property.
    virtual void Clear();

    // Clear, load the file, ConteudoToProperty. Throws as TPdvTEFArquivo::LeArquivo does, and
    // EConvertError for a date field with too few digits.
    void LeArquivo(const std::string& NomeArquivo);
    const TPdvInformacao& LeInformacao(int Identificacao, int Sequencia) const {
        return FConteudo.LeInformacao(Identificacao, Sequencia);
    }

    const TPdvTEFArquivo& Conteudo() const { return FConteudo; }
    TPdvTEFArquivo& Conteudo() { return FConteudo; }
    const std::string& Header() const { return FHeader; }
    int ID() const { return FID; }

    const std::string& ArqBackup() const { return FArqBackup; }
    void SetArqBackup(const std::string& valor);
    // Also writes field 899-001 ("S" or "N").
    bool CNFEnviado() const { return FCNFEnviado; }
    void SetCNFEnviado(bool valor);

  protected:
    TPdvTEFArquivo FConteudo;
    std::string FHeader;
    int FID = 0;
    std::string FArqBackup;
    bool FCNFEnviado = false;
};
