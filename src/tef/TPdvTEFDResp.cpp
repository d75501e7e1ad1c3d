/*
 * Turns a response's field list into properties. ConteudoToProperty scans every field line of
 * FConteudo once and assigns each known id to its property. Ids it does not know go to
 * ProcessarTipoInterno, which TPdvTEFDResp extends to catch two Interno sequences before deferring
 * to the base class. A second stage reads the receipt lines and installments by sequence and
 * derives Debito, Credito and TipoOperacao from TipoTransacao. The two setters write the same
 * Interno sequences that ProcessarTipoInterno reads back, and Assign and Clear extend the base
 * versions with those two members.
 */
#include "tef/TPdvTEFDResp.h"

#include <algorithm>

#include "core/AsciiText.h"
#include "platform/CodePage.h"
#include "tef/CamposTEF.h"

namespace campo = tef::campo;

void TPdvTEFDResp::Assign(const TPdvTEFResp& Source) {
    // The two extra members are copied only when Source is itself a TPdvTEFDResp; otherwise they
    // keep their current values. The base Assign then runs in either case.
    if (const auto* d = dynamic_cast<const TPdvTEFDResp*>(&Source)) {
        TipoGP = d->TipoGP;
        FIndiceFPG_ECF = d->FIndiceFPG_ECF;
        FOrdemPagamento = d->FOrdemPagamento;
    }
    TPdvTEFResp::Assign(Source);
}

void TPdvTEFDResp::ProcessarTipoInterno(const TPdvTEFLinha& Linha) {
    // Only field Interno with one of these two sequences is handled here. Every other line,
    // including other Interno sequences, goes to the base class.
    if (Linha.Identificacao() == campo::Interno &&
        Linha.Sequencia() == campo::interno::IndiceFPG_ECF) {
        FIndiceFPG_ECF = Linha.Informacao().AsString();
    } else if (Linha.Identificacao() == campo::Interno &&
               Linha.Sequencia() == campo::interno::OrdemPagamento) {
        FOrdemPagamento = Linha.Informacao().AsInteger();
    } else {
        TPdvTEFResp::ProcessarTipoInterno(Linha);
    }
}

void TPdvTEFDResp::Clear() {
    TPdvTEFResp::Clear();
    FIndiceFPG_ECF.clear();
    FOrdemPagamento = 0;
}

void TPdvTEFDResp::SetIndiceFPG_ECF(const std::string& valor) {
    FIndiceFPG_ECF = valor;
    FConteudo.GravaInformacao(campo::Interno, campo::interno::IndiceFPG_ECF, valor);
}

void TPdvTEFDResp::SetOrdemPagamento(int valor) {
    FOrdemPagamento = valor;
    // As with Moeda in the request, to_string turns 0 into "0", so this field is written even when
    // the order is zero.
    FConteudo.GravaInformacao(campo::Interno, campo::interno::OrdemPagamento,
                              std::to_string(valor));
}

bool TPdvTEFDRespTXT::TransacaoAprovada() const {
    return tef::StatusAprovado(StatusTransacao);
}

bool tef::StatusAprovado(const std::string& texto) {
    // Control characters are trimmed first. The status then counts as approved if it parses to the
    // integer 0 (for example "0" or "00") or is "P1" in any letter case.
    const std::string_view status = core::TrimControls(texto);
    return core::ParseInteger<std::int64_t>(status) == 0 ||
           core::EqualsIgnoringAsciiCase(status, "P1");
}

std::string TPdvTEFDRespTXT::AjustaLinhaImagemComprovante(const std::string& Linha) {
    std::string texto = Linha;
    // At most one quote is removed from each end. For example, "TOTAL" in quotes becomes TOTAL. A
    // lone quote is emptied by the first erase, so the second check is skipped.
    if (!texto.empty() && texto.front() == '"') {
        texto.erase(0, 1);
    }
    if (!texto.empty() && texto.back() == '"') {
        texto.pop_back();
    }
    return texto;
}

void TPdvTEFDRespTXT::ConteudoToProperty() {
    // These are reset because the loop only adds to them (+= and push_back). Every other property
    // keeps its earlier value when its field is missing.
    DataHoraTransacaoComprovante = 0;
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    bool temParcelas = false;

    for (int i = 0; i < FConteudo.Count(); ++i) {
        // A copy: reading other fields below reuses the list's line object.
        const TPdvTEFLinha linha = FConteudo.Linha(i);
        if (!linha.EhCampo()) {
            continue;  // not a field; it must not be taken for 000-000
        }
        const TPdvInformacao& info = linha.Informacao();
        const std::string& texto = info.AsString();
        const int seq = linha.Sequencia();
        switch (linha.Identificacao()) {
            case campo::Header:
                FHeader = texto;
                break;
            case campo::ID:
                FID = info.AsInteger();
                break;
            case campo::DocumentoVinculado:
                DocumentoVinculado = texto;
                break;
            case campo::ValorTotal:
                ValorTotal = info.AsFloat();
                break;
            case campo::Moeda:
                Moeda = info.AsInteger();
                break;
            case campo::CMC7:
                CMC7 = texto;
                break;
            case campo::TipoPessoa:
                // An empty text gives ' '. Otherwise the UTF-8 text is converted back to
                // Windows-1252 and its first byte is kept.
                TipoPessoa = texto.empty() ? ' ' : platform::Utf8ToCp1252(texto).front();
                break;
            case campo::DocumentoPessoa:
                DocumentoPessoa = texto;
                break;
            case campo::DataCheque:
                DataCheque = info.AsDate();
                break;
            case campo::StatusTransacao:
                StatusTransacao = texto;
                break;
            case campo::Rede:
                // Sequence 0 is the network name, and other listed sequences carry card data.
                // Unlisted sequences are ignored. BIN can also come from field BIN, and whichever
                // line comes later in the list wins.
                if (seq == 0) {
                    Rede = texto;
                } else if (seq == campo::rede::CNPJCredenciadora) {
                    NFCeSAT.CNPJCredenciadora = texto;
                } else if (seq == campo::rede::BIN) {
                    BIN = texto;
                } else if (seq == campo::rede::UltimosQuatroDigitos) {
                    NFCeSAT.UltimosQuatroDigitos = texto;
                }
                break;
            case campo::TipoTransacao:
                TipoTransacao = info.AsInteger();
                break;
            case campo::NSU:
                NSU = texto;
                break;
            case campo::CodigoAutorizacaoTransacao:
                CodigoAutorizacaoTransacao = texto;
                break;
            case campo::NumeroLoteTransacao:
                NumeroLoteTransacao = info.AsInt64();
                break;
            case campo::DataHoraTransacaoHost:
                DataHoraTransacaoHost = info.AsTimeStamp();
                break;
            case campo::DataHoraTransacaoLocal:
                DataHoraTransacaoLocal = info.AsTimeStamp();
                break;
            case campo::TipoParcelamento:
                TipoParcelamento = info.AsInteger();
                // 0 maps to the store, 1 to the administrator, and anything else to none.
                // TipoTransacao 40 overrides this after the loop.
                ParceladoPor = TipoParcelamento == 0   ? parcLoja
                               : TipoParcelamento == 1 ? parcADM
                                                       : parcNenhum;
                break;
            case campo::QtdParcelas:
                // The cap keeps the installment loop below within the highest sequence the list
                // can hold.
                QtdParcelas = std::min(info.AsInteger(), kMaximoSequencia);
                break;
            case campo::VencimentoParcela:
                // Only the presence of installments is noted here. They are read after the loop,
                // once QtdParcelas is known, whatever order the lines came in.
                temParcelas = true;
                break;
            case campo::DataTransacaoComprovante:
                // Date and time are added into one value, so their order in the list does not
                // matter. This relies on the reset before the loop.
                DataHoraTransacaoComprovante += info.AsDate();
                break;
            case campo::HoraTransacaoComprovante:
                DataHoraTransacaoComprovante += info.AsTime();
                break;
            case campo::DataPreDatado:
                DataPreDatado = info.AsDate();
                break;
            case campo::NSUTransacaoCancelada:
                NSUTransacaoCancelada = texto;
                break;
            case campo::DataHoraTransacaoCancelada:
                DataHoraTransacaoCancelada = info.AsTimeStamp();
                break;
            case campo::Finalizacao:
                Finalizacao = texto;
                break;
            case campo::QtdLinhasComprovante:
                QtdLinhasComprovante = std::min(info.AsInteger(), kMaximoSequencia);
                break;
            case campo::TextoEspecialOperador:
                TextoEspecialOperador = texto;
                break;
            case campo::TextoEspecialCliente:
                TextoEspecialCliente = texto;
                break;
            case campo::Autenticacao:
                Autenticacao = texto;
                break;
            case campo::Banco:
                Banco = texto;
                break;
            case campo::Agencia:
                Agencia = texto;
                break;
            case campo::AgenciaDC:
                AgenciaDC = texto;
                break;
            case campo::Conta:
                Conta = texto;
                break;
            case campo::ContaDC:
                ContaDC = texto;
                break;
            case campo::Cheque:
                Cheque = texto;
                break;
            case campo::ChequeDC:
                ChequeDC = texto;
                break;
            case campo::NomeAdministradora:
                NomeAdministradora = texto;
                break;
            case campo::Instituicao:
                Instituicao = texto;
                break;
            case campo::CodigoBandeiraPadrao:
                CodigoBandeiraPadrao = texto;
                break;
            case campo::BIN:
                BIN = texto;
                break;
            case campo::DadosCartao:
                if (seq == campo::cartao::DataExpiracao) {
                    NFCeSAT.DataExpiracao = texto;
                } else if (seq == campo::cartao::DonoCartao) {
                    NFCeSAT.DonoCartao = texto;
                }
                break;
            case campo::CNPJCredenciadora:
                NFCeSAT.CNPJCredenciadora = texto;
                break;
            case campo::Bandeira:
                NFCeSAT.Bandeira = texto;
                break;
            case campo::Autorizacao:
                NFCeSAT.Autorizacao = texto;
                break;
            case campo::CodCredenciadora:
                NFCeSAT.CodCredenciadora = texto;
                break;
            case campo::Trailer:
                Trailer = texto;
                break;
            default:
                // Unknown ids, Interno among them, end up here.
                ProcessarTipoInterno(linha);
                break;
        }
    }

    // Receipt lines are split by sequence. With QtdLinhasComprovante = 3, sequences 1 to 3 form
    // the first copy, read untrimmed. Sequences from 4 on form the second copy, trimmed, and it
    // stops at the first blank line or at kMaximoSequencia. If no second copy is found, the first
    // copy is duplicated.
    if (QtdLinhasComprovante > 0) {
        int seq = 1;
        for (; seq <= QtdLinhasComprovante; ++seq) {
            ImagemComprovante1aVia.push_back(AjustaLinhaImagemComprovante(
                FConteudo.LeInformacao(campo::LinhaComprovante, seq).AsString()));
        }
        for (; seq <= kMaximoSequencia; ++seq) {
            const std::string linha =
                tef::Trim(FConteudo.LeInformacao(campo::LinhaComprovante, seq).AsString());
            if (linha.empty()) {
                break;
            }
            ImagemComprovante2aVia.push_back(AjustaLinhaImagemComprovante(linha));
        }
        if (ImagemComprovante2aVia.empty()) {
            ImagemComprovante2aVia = ImagemComprovante1aVia;
        }
    }

    Confirmar = QtdLinhasComprovante > 0;
    // This needs exactly "0", unlike StatusAprovado, so "00" leaves Sucesso false while
    // TransacaoAprovada returns true.
    Sucesso = StatusTransacao == "0";

    Parcelas.clear();
    if (temParcelas) {
        // Each sequence up to QtdParcelas is read, even if that installment's lines are absent
        // from the list.
        for (int seq = 1; seq <= QtdParcelas; ++seq) {
            TPdvTEFRespParcela parcela;
            parcela.Vencimento = FConteudo.LeInformacao(campo::VencimentoParcela, seq).AsDate();
            parcela.Valor = FConteudo.LeInformacao(campo::ValorParcela, seq).AsFloat();
            parcela.NSUParcela = FConteudo.LeInformacao(campo::NSUParcela, seq).AsString();
            Parcelas.push_back(std::move(parcela));
        }
    }

    // Types 20 to 25 and 40 count as debit, and 10 to 12 as credit. Any other type is neither and
    // falls to opOutras.
    Debito = (TipoTransacao >= 20 && TipoTransacao <= 25) || TipoTransacao == 40;
    Credito = TipoTransacao >= 10 && TipoTransacao <= 12;
    switch (TipoTransacao) {
        case 10:
        case 20:
        case 23:
            TipoOperacao = opAvista;
            break;
        case 11:
        case 12:
        case 22:
            TipoOperacao = opParcelado;
            break;
        case 21:
        case 24:
        case 25:
            TipoOperacao = opPreDatado;
            // The date is reread at sequence 0, replacing whatever sequence the loop last stored
            // into DataPreDatado.
            DataPreDatado = FConteudo.LeInformacao(campo::DataPreDatado, 0).AsDate();
            break;
        case 40:
            TipoOperacao = opParcelado;
            // Type 40 is treated as installments by the administrator, overriding the value from
            // TipoParcelamento.
            ParceladoPor = parcADM;
            break;
        default:
            TipoOperacao = opOutras;
            break;
    }
}
