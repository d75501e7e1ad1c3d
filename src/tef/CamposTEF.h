#pragma once

// The fields of the exchange files with the gateway program, shared by requests
// (TPdvTEFDReq), responses (TPdvTEFResp, TPdvTEFDResp, TPdvTEFDRespTXT) and the component
// that reads and writes them. A field is NNN-SSS: an identification and a sequence. The
// identifications carry the name of the record property they fill; a field without a
// sequence of its own is read and written at sequence 0.
namespace tef::campo {

inline constexpr int Header = 0;  // the operation code: "ATV", "CRT", "CNF", ...
inline constexpr int ID = 1;
inline constexpr int DocumentoVinculado = 2;
inline constexpr int ValorTotal = 3;
inline constexpr int Moeda = 4;
inline constexpr int CMC7 = 5;
inline constexpr int TipoPessoa = 6;
inline constexpr int DocumentoPessoa = 7;
inline constexpr int DataCheque = 8;
inline constexpr int StatusTransacao = 9;
inline constexpr int Rede = 10;  // other sequences: rede::
inline constexpr int TipoTransacao = 11;
inline constexpr int NSU = 12;
inline constexpr int CodigoAutorizacaoTransacao = 13;
inline constexpr int NumeroLoteTransacao = 14;
inline constexpr int DataHoraTransacaoHost = 15;
inline constexpr int DataHoraTransacaoLocal = 16;
inline constexpr int TipoParcelamento = 17;
inline constexpr int QtdParcelas = 18;
// Instalment n at sequence n: its due date, its amount, its NSU.
inline constexpr int VencimentoParcela = 19;
inline constexpr int ValorParcela = 20;
inline constexpr int NSUParcela = 21;
// DataHoraTransacaoComprovante: the date in one field, the time in the next.
inline constexpr int DataTransacaoComprovante = 22;
inline constexpr int HoraTransacaoComprovante = 23;
inline constexpr int DataPreDatado = 24;
inline constexpr int NSUTransacaoCancelada = 25;
inline constexpr int DataHoraTransacaoCancelada = 26;
inline constexpr int Finalizacao = 27;
inline constexpr int QtdLinhasComprovante = 28;
inline constexpr int LinhaComprovante = 29;  // receipt line n at sequence n
inline constexpr int TextoEspecialOperador = 30;
inline constexpr int TextoEspecialCliente = 31;
inline constexpr int Autenticacao = 32;
inline constexpr int Banco = 33;
inline constexpr int Agencia = 34;
inline constexpr int AgenciaDC = 35;
inline constexpr int Conta = 36;
inline constexpr int ContaDC = 37;
inline constexpr int Cheque = 38;
inline constexpr int ChequeDC = 39;
inline constexpr int NomeAdministradora = 40;
inline constexpr int Instituicao = 131;
inline constexpr int CodigoBandeiraPadrao = 132;
inline constexpr int BIN = 136;
inline constexpr int DadosCartao = 300;  // sequences: cartao::
inline constexpr int CNPJCredenciadora = 600;
inline constexpr int Bandeira = 601;
inline constexpr int Autorizacao = 602;
inline constexpr int CodCredenciadora = 603;
// This system's own fields in a response's lines (sequences: interno::), never sent to the
// gateway.
inline constexpr int Interno = 899;
inline constexpr int Trailer = 999;  // a request ends with 999-999 = 0

// Sequences other than 0 of Rede (010).
namespace rede {
inline constexpr int CNPJCredenciadora = 1;
inline constexpr int BIN = 4;
inline constexpr int UltimosQuatroDigitos = 5;
}  // namespace rede

// Sequences of DadosCartao (300).
namespace cartao {
inline constexpr int DataExpiracao = 1;
inline constexpr int DonoCartao = 2;
}  // namespace cartao

// Sequences of Interno (899).
namespace interno {
inline constexpr int CNFEnviado = 1;
inline constexpr int IndiceFPG_ECF = 2;
inline constexpr int OrdemPagamento = 3;
inline constexpr int Header = 100;
inline constexpr int ID = 101;
inline constexpr int DocumentoVinculado = 102;
inline constexpr int ValorTotal = 103;
inline constexpr int Rede = 104;
inline constexpr int IdPagamento = 500;
inline constexpr int IdRespostaFiscal = 501;
inline constexpr int SerialPOS = 502;
inline constexpr int Estabelecimento = 503;
}  // namespace interno

// The sequence of a request's trailer (999-999).
inline constexpr int SequenciaTrailer = 999;

}  // namespace tef::campo
