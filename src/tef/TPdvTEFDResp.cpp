#include "tef/TPdvTEFDResp.h"

#include <algorithm>
#include <cctype>

#include "platform/CodePage.h"

void TPdvTEFDResp::Assign(const TPdvTEFResp& Source) {
    if (const auto* d = dynamic_cast<const TPdvTEFDResp*>(&Source)) {
        TipoGP = d->TipoGP;
        FIndiceFPG_ECF = d->FIndiceFPG_ECF;
        FOrdemPagamento = d->FOrdemPagamento;
    }
    TPdvTEFResp::Assign(Source);
}

void TPdvTEFDResp::ProcessarTipoInterno(const TPdvTEFLinha& Linha) {
    if (Linha.Identificacao() == 899 && Linha.Sequencia() == 2) {
        FIndiceFPG_ECF = Linha.Informacao().AsString();
    } else if (Linha.Identificacao() == 899 && Linha.Sequencia() == 3) {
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
    FConteudo.GravaInformacao(899, 2, valor);
}

void TPdvTEFDResp::SetOrdemPagamento(int valor) {
    FOrdemPagamento = valor;
    FConteudo.GravaInformacao(899, 3, std::to_string(valor));
}

bool TPdvTEFDRespTXT::TransacaoAprovada() const {
    return tef::StatusAprovado(StatusTransacao);
}

bool tef::StatusAprovado(const std::string& texto) {
    const std::string status = tef::Trim(texto);
    std::int64_t numero = -1;
    if (!tef::LeInteiro(status, numero)) {
        numero = -1;
    }
    if (numero == 0) {
        return true;
    }
    std::string maiusculo = status;
    std::transform(maiusculo.begin(), maiusculo.end(), maiusculo.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return maiusculo == "P1";
}

std::string TPdvTEFDRespTXT::AjustaLinhaImagemComprovante(const std::string& Linha) {
    std::string texto = Linha;
    if (!texto.empty() && texto.front() == '"') {
        texto.erase(0, 1);
    }
    if (!texto.empty() && texto.back() == '"') {
        texto.pop_back();
    }
    return texto;
}

void TPdvTEFDRespTXT::ConteudoToProperty() {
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
            case 0:
                FHeader = texto;
                break;
            case 1:
                FID = info.AsInteger();
                break;
            case 2:
                DocumentoVinculado = texto;
                break;
            case 3:
                ValorTotal = info.AsFloat();
                break;
            case 4:
                Moeda = info.AsInteger();
                break;
            case 5:
                CMC7 = texto;
                break;
            case 6:
                TipoPessoa = texto.empty() ? ' ' : platform::Utf8ToCp1252(texto).front();
                break;
            case 7:
                DocumentoPessoa = texto;
                break;
            case 8:
                DataCheque = info.AsDate();
                break;
            case 9:
                StatusTransacao = texto;
                break;
            case 10:
                if (seq == 0) {
                    Rede = texto;
                } else if (seq == 1) {
                    NFCeSAT.CNPJCredenciadora = texto;
                } else if (seq == 4) {
                    BIN = texto;
                } else if (seq == 5) {
                    NFCeSAT.UltimosQuatroDigitos = texto;
                }
                break;
            case 11:
                TipoTransacao = info.AsInteger();
                break;
            case 12:
                NSU = texto;
                break;
            case 13:
                CodigoAutorizacaoTransacao = texto;
                break;
            case 14:
                NumeroLoteTransacao = info.AsInt64();
                break;
            case 15:
                DataHoraTransacaoHost = info.AsTimeStamp();
                break;
            case 16:
                DataHoraTransacaoLocal = info.AsTimeStamp();
                break;
            case 17:
                TipoParcelamento = info.AsInteger();
                ParceladoPor = TipoParcelamento == 0   ? parcLoja
                               : TipoParcelamento == 1 ? parcADM
                                                       : parcNenhum;
                break;
            case 18:
                QtdParcelas = std::min(info.AsInteger(), kMaximoSequencia);
                break;
            case 19:
                temParcelas = true;
                break;
            case 22:
                DataHoraTransacaoComprovante += info.AsDate();
                break;
            case 23:
                DataHoraTransacaoComprovante += info.AsTime();
                break;
            case 24:
                DataPreDatado = info.AsDate();
                break;
            case 25:
                NSUTransacaoCancelada = texto;
                break;
            case 26:
                DataHoraTransacaoCancelada = info.AsTimeStamp();
                break;
            case 27:
                Finalizacao = texto;
                break;
            case 28:
                QtdLinhasComprovante = std::min(info.AsInteger(), kMaximoSequencia);
                break;
            case 30:
                TextoEspecialOperador = texto;
                break;
            case 31:
                TextoEspecialCliente = texto;
                break;
            case 32:
                Autenticacao = texto;
                break;
            case 33:
                Banco = texto;
                break;
            case 34:
                Agencia = texto;
                break;
            case 35:
                AgenciaDC = texto;
                break;
            case 36:
                Conta = texto;
                break;
            case 37:
                ContaDC = texto;
                break;
            case 38:
                Cheque = texto;
                break;
            case 39:
                ChequeDC = texto;
                break;
            case 40:
                NomeAdministradora = texto;
                break;
            case 131:
                Instituicao = texto;
                break;
            case 132:
                CodigoBandeiraPadrao = texto;
                break;
            case 136:
                BIN = texto;
                break;
            case 300:
                if (seq == 1) {
                    NFCeSAT.DataExpiracao = texto;
                } else if (seq == 2) {
                    NFCeSAT.DonoCartao = texto;
                }
                break;
            case 600:
                NFCeSAT.CNPJCredenciadora = texto;
                break;
            case 601:
                NFCeSAT.Bandeira = texto;
                break;
            case 602:
                NFCeSAT.Autorizacao = texto;
                break;
            case 603:
                NFCeSAT.CodCredenciadora = texto;
                break;
            case 999:
                Trailer = texto;
                break;
            default:
                ProcessarTipoInterno(linha);
                break;
        }
    }

    if (QtdLinhasComprovante > 0) {
        int seq = 1;
        for (; seq <= QtdLinhasComprovante; ++seq) {
            ImagemComprovante1aVia.push_back(
                AjustaLinhaImagemComprovante(FConteudo.LeInformacao(29, seq).AsString()));
        }
        for (; seq <= kMaximoSequencia; ++seq) {
            const std::string linha = tef::Trim(FConteudo.LeInformacao(29, seq).AsString());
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
    Sucesso = StatusTransacao == "0";

    Parcelas.clear();
    if (temParcelas) {
        for (int seq = 1; seq <= QtdParcelas; ++seq) {
            TPdvTEFRespParcela parcela;
            parcela.Vencimento = FConteudo.LeInformacao(19, seq).AsDate();
            parcela.Valor = FConteudo.LeInformacao(20, seq).AsFloat();
            parcela.NSUParcela = FConteudo.LeInformacao(21, seq).AsString();
            Parcelas.push_back(std::move(parcela));
        }
    }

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
            DataPreDatado = FConteudo.LeInformacao(24, 0).AsDate();
            break;
        case 40:
            TipoOperacao = opParcelado;
            ParceladoPor = parcADM;
            break;
        default:
            TipoOperacao = opOutras;
            break;
    }
}
