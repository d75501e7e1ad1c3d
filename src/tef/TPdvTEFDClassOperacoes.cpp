// The operations of a gateway and how their responses are judged and processed: the sale and
// its checks, the confirmation and the undo, reports, and the backup copy of every approval.

#include "platform/NumberFormat.h"
#include "tef/CamposTEF.h"
#include "tef/CopiaSeguranca.h"
#include "tef/Decimal.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDClass.h"
#include "tef/TPdvTEFDClassTXT.h"

namespace campo = tef::campo;

namespace {

std::string Valor2(double valor) {
    return platform::FormatFloat("0.00", valor);
}

// An amount as the requests carry it: whole cents, halves away from zero.
double EmReais(double valor) {
    return static_cast<double>(tef::EmCentavos(valor)) / 100.0;
}

}  // namespace

// Any exception from GravaLog is swallowed, so a log line can be written inside a catch handler or
// a cleanup path without replacing the exception already in flight.
void TPdvTEFDClass::GravaLogSemFalha(const std::string& AString) noexcept {
    try {
        GravaLog(AString);
    } catch (...) {
    }
}

// Runs the step through TentaLimitado with the gateway's Name in each log line. Callers compare
// the Tentativa it returns with Feita and GPAusente.
tef::Tentativa TPdvTEFDClass::Tenta(const std::string& oque, const std::function<void()>& passo) {
    return tef::TentaLimitado(Name + " " + oque, passo,
                              [this](const std::string& linha) { GravaLogSemFalha(linha); });
}

// Builds a response of the same TipoGP and assigns FResp into it. The caller owns the result,
// which keeps its fields after a later request clears FResp.
std::unique_ptr<TPdvTEFDResp> TPdvTEFDClass::CopiaDaResposta() const {
    auto copia = CriarResposta(FResp->TipoGP);
    copia->Assign(*FResp);
    return copia;
}

// ---- Operations

namespace {

// Reads the response, judges it, processes it; the response is finished in every case.
template <class Processa>
bool LeEProcessa(TPdvTEFDClass& gp, TPdvTEFDResp& resp, Processa processa) {
    // The approval is read before processa runs, because processing may print and confirm, which
    // begins requests of its own and clears the response.
    gp.LerRespostaRequisicao();
    const bool aprovada = resp.TransacaoAprovada();
    try {
        processa();
    } catch (...) {
        // If processa throws, the response is still finished. A failure there is swallowed so that
        // the first exception is the one rethrown.
        try {
            gp.FinalizarResposta(true);
        } catch (...) {
        }
        throw;
    }
    gp.FinalizarResposta(true);
    return aprovada;
}

}  // namespace

// An administrative request carrying only the identification. The result is whether the response
// approved it.
bool TPdvTEFDClass::ADM() {
    IniciarRequisicao("ADM");
    AdicionarIdentificacao();
    FinalizarRequisicao();
    return LeEProcessa(*this, *FResp, [&] { ProcessarResposta(); });
}

bool TPdvTEFDClass::CRT(double Valor, const std::string& IndiceFPG_ECF,
                        const std::string& DocumentoVinculado, int Moeda) {
    // Checked, sent and processed as the one amount in whole cents that the request carries.
    const double valor = EmReais(Valor);
    VerificarTransacaoPagamento(valor);
    // The caller's strings are copied before the undo below and before IniciarRequisicao, either
    // of which may begin a request that clears Resp.
    const std::string indice = IndiceFPG_ECF;
    const std::string documento = DocumentoVinculado;
    // Approvals kept aside since the last request (and one waiting in the response file) are
    // undone before a new sale begins.
    if (GuardaRespostaSemCopia() != Guarda::NaoGuardada) {
        DesfazerRegistrosGuardados();
    }
    IniciarRequisicao("CRT");
    FReq->SetDocumentoVinculado(documento);
    FReq->SetValorTotal(valor);
    FReq->SetMoeda(Moeda);
    AdicionarIdentificacao();
    FinalizarRequisicao();
    // ProcessarRespostaPagamento reads the response itself, judges it and adds an approval to the
    // pending payments.
    return ProcessarRespostaPagamento(indice, valor);
}

bool TPdvTEFDClass::CHQ(double Valor, const std::string& IndiceFPG_ECF,
                        const std::string& DocumentoVinculado, const std::string& CMC7,
                        char TipoPessoa, const std::string& DocumentoPessoa,
                        tef::TDateTime DataCheque, const std::string& Banco,
                        const std::string& Agencia, const std::string& AgenciaDC,
                        const std::string& Conta, const std::string& ContaDC,
                        const std::string& Cheque, const std::string& ChequeDC,
                        const std::string& /*Compensacao: not sent*/) {
    const double valor = EmReais(Valor);
    VerificarTransacaoPagamento(valor);
    const std::string indice = IndiceFPG_ECF;
    IniciarRequisicao("CHQ");
    FReq->SetDocumentoVinculado(DocumentoVinculado);
    FReq->SetValorTotal(valor);
    FReq->SetCMC7(CMC7);
    // A space or NUL means no person type, and the field is then left out of the request.
    if (TipoPessoa != ' ' && TipoPessoa != '\0') {
        FReq->SetTipoPessoa(TipoPessoa);
    }
    FReq->SetDocumentoPessoa(DocumentoPessoa);
    FReq->SetDataCheque(DataCheque);
    FReq->SetBanco(Banco);
    FReq->SetAgencia(Agencia);
    FReq->SetAgenciaDC(AgenciaDC);
    FReq->SetConta(Conta);
    FReq->SetContaDC(ContaDC);
    FReq->SetCheque(Cheque);
    FReq->SetChequeDC(ChequeDC);
    // A cheque is always sent with currency 0.
    FReq->SetMoeda(0);
    AdicionarIdentificacao();
    FinalizarRequisicao();
    // A response with status "0" and no receipt lines is processed here, to show its operator
    // text. ProcessarRespostaPagamento then reads the response again and judges it as a payment.
    LerRespostaRequisicao();
    if (FResp->QtdLinhasComprovante <= 0 && FResp->StatusTransacao == "0") {
        ProcessarResposta();
    }
    return ProcessarRespostaPagamento(indice, valor);
}

// EntidadeCliente is sent in the TipoPessoa field at sequence 0. Resposta receives the response's
// DocumentoPessoa whether or not it was approved, and the approval is returned.
bool TPdvTEFDClass::CDP(const std::string& EntidadeCliente, std::string& Resposta) {
    IniciarRequisicao("CDP");
    FReq->GravaInformacao(campo::TipoPessoa, 0, EntidadeCliente);
    AdicionarIdentificacao();
    FinalizarRequisicao();
    return LeEProcessa(*this, *FResp, [&] { Resposta = FResp->DocumentoPessoa; });
}

// The amount is sent as given: it is not rounded through EmReais, and the payment checks are not
// run.
bool TPdvTEFDClass::PRE(double Valor, const std::string& DocumentoVinculado, int Moeda) {
    IniciarRequisicao("PRE");
    FReq->SetDocumentoVinculado(DocumentoVinculado);
    FReq->SetValorTotal(Valor);
    FReq->SetMoeda(Moeda);
    AdicionarIdentificacao();
    FinalizarRequisicao();
    return LeEProcessa(*this, *FResp, [&] { ProcessarResposta(); });
}

// The fields are taken as values first: beginning the request clears Resp, which the caller may
// have passed them from.
void TPdvTEFDClass::CNF(const std::string& Rede, const std::string& NSU,
                        const std::string& DocumentoVinculado, const std::string& Finalizacao) {
    const std::string rede = Rede, nsu = NSU, documento = DocumentoVinculado,
                      finalizacao = Finalizacao;
    IniciarRequisicao("CNF");
    FReq->SetDocumentoVinculado(documento);
    FReq->SetRede(rede);
    FReq->SetNSU(nsu);
    FReq->SetFinalizacao(finalizacao);
    // Only the request is written: no identification is added and no response is read.
    FinalizarRequisicao();
}

// Confirms the transaction held in FResp, working from a copy because the request it begins clears
// FResp.
void TPdvTEFDClass::CNF() {
    const auto copia = CopiaDaResposta();
    CNF(copia->Rede, copia->NSU, copia->DocumentoVinculado, copia->Finalizacao);
}

void TPdvTEFDClass::NCN(const std::string& Rede, const std::string& NSU,
                        const std::string& DocumentoVinculado, double Valor,
                        const std::string& Finalizacao) {
    const std::string rede = Rede, nsu = NSU, documento = DocumentoVinculado,
                      finalizacao = Finalizacao;
    IniciarRequisicao("NCN");
    FReq->SetDocumentoVinculado(documento);
    FReq->SetRede(rede);
    FReq->SetNSU(nsu);
    FReq->SetFinalizacao(finalizacao);
    FinalizarRequisicao();

    // For gpTefAuttar the undo is sent without any message to the operator.
    if (FTipo == gpTefAuttar) {
        return;
    }
    // Only the non-empty fields are listed. For example, rede "X", an empty NSU and Valor 10.5
    // give "Rede: X\r\nValor: 10.50".
    std::string detalhes;
    if (!rede.empty()) {
        detalhes += "Rede: " + rede + "\r\n";
    }
    if (!nsu.empty()) {
        detalhes += "NSU: " + nsu + "\r\n";
    }
    if (Valor != 0) {
        detalhes += "Valor: " + Valor2(Valor);
    }
    FOwner.DoExibeMsg(opmOK, "Última Transação TEF foi cancelada" +
                                 (detalhes.empty() ? std::string() : "\r\n\r\n" + detalhes));
}

void TPdvTEFDClass::NCN() {
    const auto copia = CopiaDaResposta();
    NCN(copia->Rede, copia->NSU, copia->DocumentoVinculado, copia->ValorTotal, copia->Finalizacao);
}

// Cancels the transaction held in FResp, working from a copy taken before IniciarRequisicao clears
// it. The cheque, network, NSU, date and authorization fields of that response are all sent back.
bool TPdvTEFDClass::CNC() {
    const auto copia = CopiaDaResposta();
    IniciarRequisicao("CNC");
    FReq->SetDocumentoVinculado(copia->DocumentoVinculado);
    FReq->SetValorTotal(copia->ValorTotal);
    FReq->SetCMC7(copia->CMC7);
    if (copia->TipoPessoa != ' ' && copia->TipoPessoa != '\0') {
        FReq->SetTipoPessoa(copia->TipoPessoa);
    }
    FReq->SetDocumentoPessoa(copia->DocumentoPessoa);
    FReq->SetDataCheque(copia->DataCheque);
    FReq->SetRede(copia->Rede);
    FReq->SetNSU(copia->NSU);
    FReq->SetDataHoraTransacaoComprovante(copia->DataHoraTransacaoComprovante);
    FReq->SetCodigoAutorizacaoTransacao(copia->CodigoAutorizacaoTransacao);
    FReq->SetBanco(copia->Banco);
    FReq->SetAgencia(copia->Agencia);
    FReq->SetAgenciaDC(copia->AgenciaDC);
    FReq->SetConta(copia->Conta);
    FReq->SetContaDC(copia->ContaDC);
    FReq->SetCheque(copia->Cheque);
    FReq->SetChequeDC(copia->ChequeDC);
    FReq->SetMoeda(copia->Moeda);
    AdicionarIdentificacao();
    FinalizarRequisicao();
    return LeEProcessa(*this, *FResp, [&] { ProcessarResposta(); });
}

// The authorization code is sent only when it is non-empty. This form sends neither a linked
// document nor a currency.
bool TPdvTEFDClass::CNC(const std::string& Rede, const std::string& NSU,
                        tef::TDateTime DataHoraTransacao, double Valor,
                        const std::string& CodigoAutorizacaoTransacao) {
    const std::string rede = Rede, nsu = NSU, autorizacao = CodigoAutorizacaoTransacao;
    IniciarRequisicao("CNC");
    FReq->SetValorTotal(Valor);
    FReq->SetRede(rede);
    FReq->SetNSU(nsu);
    FReq->SetDataHoraTransacaoComprovante(DataHoraTransacao);
    if (!autorizacao.empty()) {
        FReq->SetCodigoAutorizacaoTransacao(autorizacao);
    }
    AdicionarIdentificacao();
    FinalizarRequisicao();
    return LeEProcessa(*this, *FResp, [&] { ProcessarResposta(); });
}

// This class always refuses the pin pad message.
void TPdvTEFDClass::ExibirMensagemPinPad(const std::string& /*MsgPinPad*/) {
    throw EPdvTEFDErro("ExibirMensagemPinPad não disponível para: " + ClassName());
}

// ---- Payments

void TPdvTEFDClass::VerificarTransacaoPagamento(double Valor) {
    // The amount must be at least one whole cent. For example, 0.004 rounds to 0 cents and is
    // refused.
    const std::int64_t valor = tef::EmCentavos(Valor);
    if (valor <= 0) {
        throw EPdvTEFDErro("Valor inválido");
    }
    const char estado = FOwner.EstadoECF();
    // Only the states N, P and V are accepted, matching the three states named in the message.
    if (estado != 'N' && estado != 'P' && estado != 'V') {
        throw EPdvTEFDErro(
            "ECF deve estar em Estado de \"Venda\", \"Pagamento\" ou \"Não Fiscal\"");
    }
    auto& pendentes = FOwner.RespostasPendentes();
    // The balance to pay is the subtotal minus what is already paid, rounded to two decimals with
    // halves to even. It is stored in the pending list before SaldoRestante is read from it.
    const double subtotal = FOwner.InfoECFAsDouble(ineSubTotal, TPdvTEFD::kValorInvalido);
    const double pago = FOwner.InfoECFAsDouble(ineTotalAPagar, 0);
    pendentes.SetSaldoAPagar(
        tef::ArredondaDecimal(subtotal - pago, 2, tef::Arredondamento::MeioParaPar));
    const std::int64_t saldo = tef::EmCentavos(pendentes.SaldoRestante());
    // With no maximum change set, the amount may not exceed the remaining balance.
    if (FOwner.TrocoMaximo <= 0) {
        if (valor > saldo) {
            throw EPdvTEFDErro("Operação TEF deve ser limitada ao Saldo restante a Pagar");
        }
    } else if (valor - (saldo + tef::EmCentavos(FOwner.TrocoMaximo)) > 1) {
        throw EPdvTEFDErro("Operação TEF permite Troco Máximo de R$ " + Valor2(FOwner.TrocoMaximo));
    }
    const int maximo = FOwner.NumeroMaximoCartoes();
    if (FOwner.MultiplosCartoes() && maximo > 0) {
        const std::string limite =
            "Multiplos Cartões Limitado a " + std::to_string(maximo) + " operações.";
        // The number of pending responses may not reach the card limit.
        if (pendentes.Count() >= maximo) {
            throw EPdvTEFDErro(limite);
        }
        // For the TXT class, when at most one slot remains, the amount must equal the balance
        // exactly. For example, with a maximum of 3 and 2 pending, 3 − 2 = 1, so the amount must
        // equal the balance.
        if (dynamic_cast<const TPdvTEFDClassTXT*>(this) != nullptr && valor != saldo &&
            maximo - pendentes.Count() <= 1) {
            throw EPdvTEFDErro(limite + "\r\nEsta Operação TEF deve ser igual ao Saldo a Pagar");
        }
    }
}

std::string TPdvTEFDClass::CopiarResposta() {
    const std::string pasta = FOwner.PathBackup();
    // Each round asks for the first free name. GravaSemSubstituir returns false when the name is
    // taken, and the loop then tries again. After kMaximoCopiasSeguranca rounds the method throws.
    // On success the name is stored as the response's ArqBackup.
    for (int volta = 0; volta < tef::kMaximoCopiasSeguranca; ++volta) {
        const std::string nome = tef::PrimeiraCopiaLivre(pasta, Name);
        if (nome.empty()) {
            throw EPdvTEFArquivo("Não há nome livre para a cópia de segurança em:\r\n" + pasta);
        }
        GravaLog(FOwner.Name + " CopiarResposta: " + FResp->Header() + " - " +
                 std::to_string(FResp->ID()) + " Arq: " + nome);
        if (tef::GravaSemSubstituir(FResp->Conteudo(), nome)) {
            FResp->SetArqBackup(nome);
            return nome;
        }
        // Taken between the look and the write: the next free name.
    }
    throw EPdvTEFArquivo("Não há nome livre para a cópia de segurança em:\r\n" + pasta);
}

void TPdvTEFDClass::CopiarRespostaOuDesfazer() {
    // Any std::exception from the copy leads to an undo. Both outcomes throw EPdvTEFDErro, and its
    // message tells whether the undo succeeded.
    try {
        CopiarResposta();
        return;
    } catch (const std::exception& e) {
        const std::string motivo = e.what();
        GravaLogSemFalha(Name + " CopiarResposta falhou: " + motivo);
        // Without its copy the approval could not survive the program: it is undone now.
        if (DesfazerAprovacao("sem cópia de segurança")) {
            throw EPdvTEFDErro(
                "Não foi possível gravar a cópia de segurança da transação TEF. A transação foi "
                "desfeita.\r\n" +
                motivo);
        }
        throw EPdvTEFDErro(
            "Não foi possível gravar a cópia de segurança da transação TEF, nem desfazer a "
            "transação.\r\n" +
            motivo);
    }
}

bool TPdvTEFDClass::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) {
    // Copied because the reads and undos below may clear Resp, from which the caller may have
    // passed the index.
    const std::string indice = IndiceFPG_ECF;
    try {
        LerRespostaRequisicao();
    } catch (const EConvertError&) {
        // The response is this request's but cannot be read whole (a date the codec refuses): an
        // approval in it is undone at once from the fields that can be read.
        FResp->Clear();
        if (GuardaRespostaSemCopia() != Guarda::NaoGuardada) {
            DesfazerRegistrosGuardados();
        }
        throw;
    }
    GravaLog(Name + " ProcessarRespostaPagamento: " + FResp->Header() + " - " +
             std::to_string(FResp->ID()) + " Indice: " + indice + " Valor:" + Valor2(Valor));
    const bool aprovada = FResp->TransacaoAprovada();
    auto& pendentes = FOwner.RespostasPendentes();
    // True when this amount covers the remaining balance. For example, Valor 30.00 against
    // SaldoRestante 30.00 gives 3000 ≥ 3000.
    const bool ultimaTransacao =
        tef::EmCentavos(Valor) >= tef::EmCentavos(pendentes.SaldoRestante());

    // On a decline, if this payment would have closed the sale and earlier payments are pending,
    // the operator is asked whether to continue. Any answer but yes cancels the coupon and every
    // pending transaction.
    if (!aprovada) {
        ProcessarResposta();
        FinalizarResposta(true);
        if (ultimaTransacao && !pendentes.Empty() &&
            FOwner.DoExibeMsg(opmYesNo,
                              "Gostaria de continuar a transação com outra(s) forma(s) "
                              "de pagamento ?") != TPdvTEFD::mrYes) {
            FOwner.ComandarECF(opeCancelaCupom);
            FOwner.CancelarTransacoesPendentes();
        }
        return false;
    }

    // This system gives neither discount nor cash back: an approval of another amount than the
    // sale's is undone.
    const std::string valorAprovado =
        FResp->Conteudo().LeInformacao(campo::ValorTotal, 0).AsString();
    // True when the response has no line for field 003-000. The approval is then accepted at the
    // sale's amount.
    const bool semValor = FResp->Conteudo().AchaLinha(campo::ValorTotal, 0) < 0;
    // An amount that does not fit in cents, or differs by a cent, is undone. For example, a sale
    // of 50.00 approved at 45.00 gives 4500 ≠ 5000.
    if (!semValor && (!tef::CabeEmCentavos(FResp->ValorTotal) ||
                      tef::EmCentavos(FResp->ValorTotal) != tef::EmCentavos(Valor))) {
        // The message shows the raw trimmed text when the approved amount cannot be expressed in
        // cents.
        const std::string aprovado = tef::CabeEmCentavos(FResp->ValorTotal)
                                         ? "R$ " + Valor2(FResp->ValorTotal)
                                         : "\"" + tef::Trim(valorAprovado) + "\"";
        const std::string motivo =
            "valor aprovado " + aprovado + " difere do valor da venda R$ " + Valor2(Valor);
        // Whether the undo succeeded is passed on to FinalizarResposta, whose own failure is
        // ignored. The exception is thrown in both cases.
        const bool desfeita = DesfazerAprovacao(motivo);
        try {
            FinalizarResposta(desfeita);
        } catch (...) {
        }
        throw EPdvTEFDTransacaoDesfeita(
            "O valor aprovado pelo Gerenciador Padrão (" + aprovado +
            ") difere do valor da venda (R$ " + Valor2(Valor) + "). " +
            (desfeita ? "A transação foi desfeita."
                      : "A transação será desfeita na próxima inicialização do TEF."));
    }
    if (semValor) {
        GravaLogSemFalha(Name +
                         " ProcessarRespostaPagamento: resposta aprovada sem o valor "
                         "(003-000); aceita pelo valor da venda");
    }

    // The index is set before the backup copy is written. If the copy fails, the approval is
    // undone and the exception leaves before anything joins the pending list.
    FResp->SetIndiceFPG_ECF(indice);
    CopiarRespostaOuDesfazer();
    FResp->ArqRespPendente = FOwner.ArqResp();
    FResp->ViaClienteReduzida = FOwner.ImprimirViaClienteReduzida;
    // pendente keeps the address of the copy handed to the list, so its payment order can be set
    // after the ECF payment.
    TPdvTEFDResp* pendente = nullptr;
    {
        auto copia = CopiaDaResposta();
        pendente = copia.get();
        pendentes.Add(std::move(copia));
    }

    bool impressaoOk = true;
    if (FOwner.AutoEfetuarPagamento()) {
        do {
            // The keyboard is unlocked after a payment only if it was free before the attempt.
            const bool tecladoLivre = !FOwner.TecladoBloqueado();
            try {
                FOwner.BloquearMouseTeclado(true);
                FOwner.ECFPagamento(indice, Valor);
                pendentes.SetSaldoAPagar(tef::ArredondaDecimal(pendentes.SaldoAPagar() - Valor, 2,
                                                               tef::Arredondamento::MeioParaPar));
                // A cheque printed in a management report gets order 999. Any other payment gets
                // Count() + 1, where Count() already includes this response: with it alone
                // pending, the order is 2.
                pendente->SetOrdemPagamento(pendente->Header() == "CHQ" && FOwner.CHQEmGerencial
                                                ? 999
                                                : pendentes.Count() + 1);
                impressaoOk = true;
                if (tecladoLivre) {
                    FOwner.BloquearMouseTeclado(false);
                }
            } catch (const EPdvTEFDECF&) {
                impressaoOk = false;
                if (FOwner.DoExibeMsg(opmYesNo,
                                      "Erro na impressão.\r\nDeseja tentar novamente ?") !=
                    TPdvTEFD::mrYes) {
                    try {
                        FOwner.ComandarECF(opeCancelaCupom);
                    } catch (...) {
                    }
                    break;
                }
            }
        } while (!impressaoOk);
        // The operator gave up printing: every pending transaction, this one included, is
        // cancelled.
        if (!impressaoOk) {
            FOwner.CancelarTransacoesPendentes();
            return false;  // undone: not an approved payment any more
        }
    }

    FinalizarResposta(false);
    // When the balance is fully paid and the coupon finishes automatically, the pending
    // transactions are printed right after it.
    if (FOwner.AutoFinalizarCupom() && pendentes.SaldoRestante() <= 0) {
        FOwner.FinalizarCupom(false);
        FOwner.ImprimirTransacoesPendentes();
    }
    return true;
}

// ---- Other responses

void TPdvTEFDClass::ProcessarResposta() {
    // A response with receipt lines is printed as a report through a one-item pending list, which
    // is cleared whether printing succeeds or throws. A response without them only shows its
    // operator text.
    VerificarIniciouRequisicao();
    GravaLog(Name + " ProcessarResposta: " + FReq->Header());
    FOwner.SetEstadoResp(respProcessando);
    auto& pendentes = FOwner.RespostasPendentes();
    if (FResp->QtdLinhasComprovante > 0) {
        pendentes.Add(CopiaDaResposta());
        try {
            ImprimirRelatorio();
            if (FOwner.OnDepoisConfirmarTransacoes) {
                FOwner.OnDepoisConfirmarTransacoes(pendentes);
            }
        } catch (...) {
            pendentes.Clear();
            throw;
        }
        pendentes.Clear();
    } else if (!FResp->TextoEspecialOperador.empty()) {
        FOwner.DoExibeMsg(opmOK, FResp->TextoEspecialOperador);
    }
}

void TPdvTEFDClass::ImprimirRelatorio() {
    // A response with no receipt lines has nothing to print, copy or confirm.
    if (FResp->QtdLinhasComprovante <= 0) {
        return;
    }
    VerificarIniciouRequisicao();
    GravaLog(Name + " ImprimirRelatorio: " + FReq->Header());
    // When copies are enabled, the report's approval gets its backup copy before printing, or is
    // undone if the copy fails.
    if (FCopiarResposta) {
        CopiarRespostaOuDesfazer();
    }
    // What is printed and then confirmed is taken now: an undo that the host starts while the
    // report is printed begins a request of its own, which clears Resp.
    const auto relatorio = CopiaDaResposta();

    bool impressaoOk = false;
    bool msgExibida = false;
    FOwner.BloquearMouseTeclado(true);
    try {
        do {
            auto inicio = std::chrono::steady_clock::now();
            // Messages are removed only if some were shown. On success they first stay for the
            // minimum display time, counted from the start of this attempt.
            const auto removeMensagens = [&] {
                if (!msgExibida) {
                    return;
                }
                if (impressaoOk) {
                    FOwner.AguardarTempoMinimoDeExibicao(inicio);
                }
                FOwner.DoExibeMsg(opmRemoverMsgOperador, "");
                FOwner.DoExibeMsg(opmRemoverMsgCliente, "");
            };
            try {
                FOwner.LiberarECF(TPdvTEFD::VendaAberta::Cancelar);
                bool aberto = false;
                inicio = std::chrono::steady_clock::now();
                if (!relatorio->TextoEspecialOperador.empty()) {
                    FOwner.DoExibeMsg(opmExibirMsgOperador, relatorio->TextoEspecialOperador);
                    msgExibida = true;
                }
                if (!relatorio->TextoEspecialCliente.empty()) {
                    FOwner.DoExibeMsg(opmExibirMsgCliente, relatorio->TextoEspecialCliente);
                    msgExibida = true;
                }
                // Via 1 prints from the first image and every later via from the second. Empty
                // images are skipped. The management report opens before the first printed via;
                // each later via gets skipped lines and a prompt to detach it. For example, two
                // non-empty vias give: open, via 1, skip, "Destaque a 2ª Via", via 2, close.
                for (int I = 1; I <= NumVias(); ++I) {
                    const auto& linhas = I == 1 ? relatorio->ImagemComprovante1aVia
                                                : relatorio->ImagemComprovante2aVia;
                    if (linhas.empty()) {
                        continue;
                    }
                    if (!aberto) {
                        FOwner.ComandarECF(opeAbreGerencial);
                        aberto = true;
                    } else {
                        if (I != 1) {
                            FOwner.ComandarECF(opePulaLinhas);
                        }
                        FOwner.DoExibeMsg(opmDestaqueVia,
                                          "Destaque a " + std::to_string(I) + "ª Via");
                    }
                    FOwner.ECFImprimeVia(trGerencial, I, linhas);
                }
                if (aberto) {
                    FOwner.ComandarECF(opeFechaGerencial);
                }
                impressaoOk = true;
                removeMensagens();
            } catch (const EPdvTEFDECF& e) {
                GravaLogSemFalha(Name + " ImprimirRelatorio: " + e.what());
                impressaoOk = false;
                removeMensagens();
            } catch (...) {
                impressaoOk = false;
                removeMensagens();
                throw;
            }
            if (!impressaoOk &&
                FOwner.DoExibeMsg(opmYesNo, "Erro na impressão.\r\nDeseja tentar novamente ?") !=
                    TPdvTEFD::mrYes) {
                break;
            }
        } while (!impressaoOk);

        // The report's own transaction: confirmed when printed, undone otherwise, then its copy
        // deleted. A failing exchange is tried again a bounded number of times; what is left
        // stays with its copy for the next initialisation.
        const std::string copia = relatorio->ArqBackup();
        // A response that needs no confirmation starts as already sent, so only its copy is
        // deleted.
        bool enviado = !relatorio->Confirmar;
        Tenta("ImprimirRelatorio " + copia, [&] {
            // Without a copy file nothing is sent. Because enviado stays true, a retry after a
            // failed delete does not confirm or undo twice.
            if (copia.empty() || !tef::ArquivoExiste(copia)) {
                return;
            }
            if (!enviado) {
                if (impressaoOk) {
                    CNF(relatorio->Rede, relatorio->NSU, relatorio->DocumentoVinculado,
                        relatorio->Finalizacao);
                } else {
                    NCN(relatorio->Rede, relatorio->NSU, relatorio->DocumentoVinculado,
                        relatorio->ValorTotal, relatorio->Finalizacao);
                }
                enviado = true;
            }
            ApagaEVerifica(copia);
        });
    } catch (...) {
        // Unlocking is attempted without letting its failure replace the exception being rethrown.
        try {
            FOwner.BloquearMouseTeclado(false);
        } catch (...) {
        }
        throw;
    }
    FOwner.BloquearMouseTeclado(false);
    // A failed print is reported only after the undo above was attempted and the keyboard
    // unlocked.
    if (!impressaoOk) {
        throw EPdvTEFDECF("Impressão de Relatório Falhou");
    }
}
