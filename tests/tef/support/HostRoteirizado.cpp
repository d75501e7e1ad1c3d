/*
 * Connects every scripted event of a TEF component to a test host. Each callback appends a line to
 * Eventos and answers from the host's script fields.
 */
#include "tef/support/HostRoteirizado.h"

#include <cstdio>

#include "tef/TPdvTEFDResp.h"

namespace tefsupport {

namespace {

std::string Valor(double valor) {
    char texto[32];
    // Two decimals, so 10 becomes "10.00".
    std::snprintf(texto, sizeof texto, "%.2f", valor);
    return texto;
}

}  // namespace

std::string NSUs(const TPdvTEFRespostas& lista) {
    std::string nsus;
    for (int i = 0; i < lista.Count(); ++i) {
        // A comma goes before every NSU but the first, so two responses give "111,222" and an
        // empty list gives "".
        nsus += (i > 0 ? "," : "") + lista[i].NSU;
    }
    return nsus;
}

HostRoteirizado::HostRoteirizado(TPdvTEFD& tef) : FTef(tef) {
    tef.OnExibeMsg = [this](TPdvTEFDOperacaoMensagem op, const std::string& msg, int& resposta) {
        Eventos.push_back("ExibeMsg " + NomeTipo(op) + " " + msg);
        if (AoExibir) {
            AoExibir(op, msg);
        }
        // Only yes/no messages use up a scripted answer. Once none is left, resposta is not
        // touched.
        if (op == opmYesNo && !Respostas.empty()) {
            resposta = Respostas.front();
            Respostas.pop_front();
        }
    };
    tef.OnExibeQRCode = [this](const std::string& dados) { Eventos.push_back("QRCode " + dados); };
    tef.OnBloqueiaMouseTeclado = [this](bool bloqueia, bool& tratado) {
        Eventos.push_back(bloqueia ? "Bloqueia SIM" : "Bloqueia NAO");
        tratado = true;
    };
    tef.OnInfoECF = [this](TPdvTEFDInfoECF op, std::string& retorno) {
        // ineEstadoECF answers Estado, ineSubTotal answers SubTotal, and every other question
        // answers TotalAPagar.
        retorno = op == ineEstadoECF ? Estado : op == ineSubTotal ? SubTotal : TotalAPagar;
        Eventos.push_back("InfoECF " + NomeTipo(op) + " " + retorno);
    };
    // Counts a failure down. A counter of 2 fails two calls, and every call after that succeeds.
    const auto falha = [](int& vezes) {
        if (vezes > 0) {
            --vezes;
            return true;
        }
        return false;
    };
    tef.OnComandaECF = [this, falha](TPdvTEFDOperacaoECF op, TPdvTEFDResp&, int& retorno) {
        Eventos.push_back("ComandaECF " + NomeTipo(op));
        // operator[] adds a zero counter for an operation never scripted, so that operation never
        // fails.
        if (falha(FalhasComando[op])) {
            retorno = 0;
            return;
        }
        retorno = 1;
        if (op == opeCancelaCupom) {
            Estado = "L";
            if (CancelaPendentesNoCancelamento) {
                // This calls back into the component while it is still inside its own
                // OnComandaECF.
                FTef.CancelarTransacoesPendentes();
            }
        } else if (op == opeFechaCupom) {
            Estado = "L";
        }
    };
    tef.OnComandaECFSubtotaliza = [this](double desc, int& retorno) {
        Eventos.push_back("Subtotaliza " + Valor(desc));
        retorno = 1;
    };
    tef.OnComandaECFPagamento = [this](const std::string& indice, double valor, int& retorno) {
        Eventos.push_back("Pagamento " + indice + " " + Valor(valor));
        retorno = 1;
    };
    tef.OnComandaECFAbreVinculado = [this](const std::string& coo, const std::string& indice,
                                           double valor, int& retorno) {
        Eventos.push_back("AbreVinculado " + coo + " " + indice + " " + Valor(valor));
        retorno = 1;
    };
    tef.OnComandaECFImprimeVia = [this, falha](TPdvTEFDTipoRelatorio tipo, int via,
                                               const std::vector<std::string>& linhas,
                                               int& retorno) {
        Eventos.push_back("ImprimeVia " + NomeTipo(tipo) + " " + std::to_string(via));
        if (falha(FalhasImprimeVia)) {
            retorno = 0;
            return;
        }
        // A print that is made to fail is recorded in Eventos but not in Vias.
        Vias.push_back(linhas);
        retorno = 1;
    };
    tef.OnDepoisConfirmarTransacoes = [this](TPdvTEFDRespostasPendentes& lista) {
        Eventos.push_back("Confirmadas " + NSUs(lista));
        Confirmadas.push_back(NSUs(lista));
        if (AoConfirmar) {
            AoConfirmar(lista);
        }
    };
    tef.OnAntesCancelarTransacao = [this](TPdvTEFDResp& resp) {
        Eventos.push_back("AntesCancelar " + resp.NSU);
    };
    tef.OnDepoisCancelarTransacoes = [this](TPdvTEFDRespostasPendentes& lista) {
        Eventos.push_back("Canceladas " + NSUs(lista));
        Canceladas.push_back(NSUs(lista));
    };
}

std::vector<std::string> HostRoteirizado::EventosQueComecamCom(const std::string& prefixo) const {
    std::vector<std::string> achados;
    for (const std::string& e : Eventos) {
        // A prefix test: a match only at position 0 counts.
        if (e.rfind(prefixo, 0) == 0) {
            achados.push_back(e);
        }
    }
    return achados;
}

}  // namespace tefsupport
