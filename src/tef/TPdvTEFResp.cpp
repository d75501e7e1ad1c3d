#include "tef/TPdvTEFResp.h"

#include <cctype>

void TPdvTEFResp::Assign(const TPdvTEFResp& Source) {
    if (&Source == this) {
        return;
    }
    static_cast<TPdvTEFRespPropriedades&>(*this) = Source;
    FConteudo = Source.FConteudo;
    FHeader = Source.FHeader;
    FID = Source.FID;
    FArqBackup = Source.FArqBackup;
    FCNFEnviado = Source.FCNFEnviado;
    ConteudoToProperty();
}

void TPdvTEFResp::Clear() {
    static_cast<TPdvTEFRespPropriedades&>(*this) = TPdvTEFRespPropriedades{};
    FConteudo.Clear();
    FHeader.clear();
    FID = 0;
    FArqBackup.clear();
    FCNFEnviado = false;
}

void TPdvTEFResp::LeArquivo(const std::string& NomeArquivo) {
    Clear();
    FConteudo.LeArquivo(NomeArquivo);
    ConteudoToProperty();
}

void TPdvTEFResp::SetArqBackup(const std::string& valor) {
    FArqBackup = tef::Trim(valor);
}

void TPdvTEFResp::SetCNFEnviado(bool valor) {
    FCNFEnviado = valor;
    FConteudo.GravaInformacao(899, 1, valor ? "S" : "N");
}

void TPdvTEFResp::ProcessarTipoInterno(const TPdvTEFLinha& Linha) {
    if (Linha.Identificacao() != 899) {
        return;
    }
    const TPdvInformacao& info = Linha.Informacao();
    switch (Linha.Sequencia()) {
        case 1: {
            const std::string valor = info.AsString();
            FCNFEnviado =
                valor.size() == 1 && std::toupper(static_cast<unsigned char>(valor[0])) == 'S';
            break;
        }
        case 100:
            FHeader = info.AsString();
            break;
        case 101:
            FID = info.AsInteger();
            break;
        case 102:
            DocumentoVinculado = info.AsString();
            break;
        case 103:
            ValorTotal += info.AsFloat();
            break;
        case 104:
            Rede = info.AsString();
            break;
        case 500:
            IdPagamento = info.AsInteger();
            break;
        case 501:
            IdRespostaFiscal = info.AsInteger();
            break;
        case 502:
            SerialPOS = info.AsString();
            break;
        case 503:
            Estabelecimento = info.AsString();
            break;
        default:
            break;
    }
}
