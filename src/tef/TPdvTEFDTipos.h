#pragma once

#include <string>

// The gateway kinds, in their fixed order: the ordinals are what a component's GPAtual and
// every response's TipoGP hold.
enum TPdvTEFDTipo {
    gpNenhum,
    gpTefDial,
    gpTefDisc,
    gpHiperTef,
    gpCliSiTef,
    gpTefGpu,
    gpVeSPague,
    gpBanese,
    gpTefAuttar,
    gpGoodCard,
    gpFoxWin,
    gpCliDTEF,
    gpPetrocard,
    gpCrediShop,
    gpTicketCar,
    gpConvCard,
    gpCappta,
    gpPayGo,
    gpPayGoWeb,
    gpCliSiTefModular,
    gpTefDirecao
};

// Where a request stands, set on the component in this order during one request.
enum TPdvTEFDReqEstado {
    reqNenhum,
    reqIniciando,
    reqCriandoArquivo,
    reqAguardandoResposta,
    reqConferindoResposta,
    reqFinalizada
};

// Where the handling of a response stands.
enum TPdvTEFDRespEstado { respNenhum, respAguardandoResposta, respProcessando, respConcluida };

// What the host is asked to do with a message.
enum TPdvTEFDOperacaoMensagem {
    opmOK,                  // show it to be acknowledged
    opmYesNo,               // ask a yes/no question (6 is yes)
    opmExibirMsgOperador,   // standing message for the operator
    opmRemoverMsgOperador,  //
    opmExibirMsgCliente,    // standing message on the customer display
    opmRemoverMsgCliente,   //
    opmDestaqueVia          // tear off a printed copy
};

// Commands to the host's receipt printer.
enum TPdvTEFDOperacaoECF {
    opeAbreGerencial,
    opeFechaGerencial,
    opePulaLinhas,
    opeSubTotalizaCupom,
    opeFechaCupom,
    opeFechaVinculado,
    opeCancelaCupom,
    opeImprimePagamentos
};

// The report a receipt copy is printed in.
enum TPdvTEFDTipoRelatorio { trGerencial, trVinculado };

// Questions to the host about the sale.
enum TPdvTEFDInfoECF { ineSubTotal, ineEstadoECF, ineTotalAPagar };

// The identifiers as they stand in the code ("gpTefDial", "opmOK"), for log lines and messages.
std::string NomeTipo(TPdvTEFDTipo valor);
std::string NomeTipo(TPdvTEFDReqEstado valor);
std::string NomeTipo(TPdvTEFDRespEstado valor);
std::string NomeTipo(TPdvTEFDOperacaoMensagem valor);
std::string NomeTipo(TPdvTEFDOperacaoECF valor);
std::string NomeTipo(TPdvTEFDTipoRelatorio valor);
std::string NomeTipo(TPdvTEFDInfoECF valor);
