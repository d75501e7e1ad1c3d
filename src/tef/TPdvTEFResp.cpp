/*
 * Copies, resets and loads a generic response and reads the internal 899 fields. The plain
 * properties live in the TPdvTEFRespPropriedades base and are copied or reset by struct
 * assignment. The lines and the protected fields are handled one by one. After a load or a copy,
 * the virtual ConteudoToProperty derives the properties again from the lines.
 */
#include "tef/TPdvTEFResp.h"

#include "core/AsciiText.h"
#include "tef/CamposTEF.h"

namespace campo = tef::campo;

void TPdvTEFResp::Assign(const TPdvTEFResp& Source) {
    // Assigning a response to itself does nothing, not even the new derivation.
    if (&Source == this) {
        return;
    }
    // Assigning through the base copies only the plain properties, the instalment and receipt
    // lists among them.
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
    // Clearing first keeps values from an earlier load out of properties the file lacks.
    // ValorTotal is added to rather than set, so it needs this reset.
    Clear();
    FConteudo.LeArquivo(NomeArquivo);
    ConteudoToProperty();
}

void TPdvTEFResp::SetArqBackup(const std::string& valor) {
    FArqBackup = tef::Trim(valor);
}

void TPdvTEFResp::SetCNFEnviado(bool valor) {
    FCNFEnviado = valor;
    // The flag also goes into the lines, so a response written out and read back keeps it.
    FConteudo.GravaInformacao(campo::Interno, campo::interno::CNFEnviado, valor ? "S" : "N");
}

void TPdvTEFResp::ProcessarTipoInterno(const TPdvTEFLinha& Linha) {
    if (Linha.Identificacao() != campo::Interno) {
        return;
    }
    const TPdvInformacao& info = Linha.Informacao();
    switch (Linha.Sequencia()) {
        case campo::interno::CNFEnviado: {
            const std::string valor = info.AsString();
            // "S" in any case is true; anything else, empty included, is false.
            FCNFEnviado = core::EqualsIgnoringAsciiCase(valor, "S");
            break;
        }
        case campo::interno::Header:
            FHeader = info.AsString();
            break;
        case campo::interno::ID:
            FID = info.AsInteger();
            break;
        case campo::interno::DocumentoVinculado:
            DocumentoVinculado = info.AsString();
            break;
        case campo::interno::ValorTotal:
            // Each such line adds to ValorTotal. Lines of 10.00 and 5.50 raise it by 15.50.
            ValorTotal += info.AsFloat();
            break;
        case campo::interno::Rede:
            Rede = info.AsString();
            break;
        case campo::interno::IdPagamento:
            IdPagamento = info.AsInteger();
            break;
        case campo::interno::IdRespostaFiscal:
            IdRespostaFiscal = info.AsInteger();
            break;
        case campo::interno::SerialPOS:
            SerialPOS = info.AsString();
            break;
        case campo::interno::Estabelecimento:
            Estabelecimento = info.AsString();
            break;
        default:
            break;
    }
}
