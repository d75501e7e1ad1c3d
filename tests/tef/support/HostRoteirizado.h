#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tef/TPdvTEFD.h"

namespace tefsupport {

// A host of the TEF component for tests: it plays the receipt printer and the operator in
// software, answers from a script and records every event it receives, in order, as a line of
// text ("Bloqueia SIM", "ComandaECF opePulaLinhas", "Confirmadas 111,222", ...). Waits and log
// lines are not recorded.
class HostRoteirizado {
  public:
    // Binds every event of `tef` but OnGravarLog and OnAguardaResp.
    explicit HostRoteirizado(TPdvTEFD& tef);
    HostRoteirizado(const HostRoteirizado&) = delete;
    HostRoteirizado& operator=(const HostRoteirizado&) = delete;

    // ---- The script

    // Answers to the questions about the sale.
    std::string Estado = "L";
    std::string SubTotal = "0";
    std::string TotalAPagar = "0";
    // Answers to the yes/no questions, in order; when none is left the question is not answered
    // (which counts as no).
    std::deque<int> Respostas;
    // Commands answered with 0 (failed) this many times before they succeed.
    std::map<TPdvTEFDOperacaoECF, int> FalhasComando;
    int FalhasImprimeVia = 0;
    // opeCancelaCupom frees the sale (Estado "L") and, like the data module, undoes what is
    // pending.
    bool CancelaPendentesNoCancelamento = true;
    // Extra behaviour of the confirmation and of the messages (to make them fail).
    std::function<void(TPdvTEFDRespostasPendentes&)> AoConfirmar;
    std::function<void(TPdvTEFDOperacaoMensagem, const std::string&)> AoExibir;

    // ---- What it received

    std::vector<std::string> Eventos;
    // The NSUs of every response each OnDepoisConfirmarTransacoes / OnDepoisCancelarTransacoes
    // received, in order.
    std::vector<std::string> Confirmadas;
    std::vector<std::string> Canceladas;
    // The receipt copies printed, in order.
    std::vector<std::vector<std::string>> Vias;

    // The recorded events that begin with `prefixo`.
    std::vector<std::string> EventosQueComecamCom(const std::string& prefixo) const;

  private:
    TPdvTEFD& FTef;
};

// The NSUs of a response list joined by commas.
std::string NSUs(const TPdvTEFRespostas& lista);

}  // namespace tefsupport
