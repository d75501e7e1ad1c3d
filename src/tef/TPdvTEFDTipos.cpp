/*
 * Turns each enum value into its identifier text by looking it up in a fixed table of names kept
 * in declaration order, and falls back to the decimal number for a value outside the table. Each
 * overload owns one static table, and the shared Nome template does the bounds check. Every table
 * must therefore list the enumerators in the same order as the header declares them, or values
 * print under the wrong name.
 */
#include "tef/TPdvTEFDTipos.h"

#include <array>
#include <string_view>

namespace {

// N comes from the table's size. A TPdvTEFDTipo holding 25 is past the 21 names, so it gives "25",
// and -1 gives "-1".
template <size_t N>
std::string Nome(const std::array<std::string_view, N>& nomes, int valor) {
    // The negative test comes first, so the cast to size_t never turns -1 into a huge index.
    if (valor < 0 || static_cast<size_t>(valor) >= N) {
        return std::to_string(valor);
    }
    return std::string(nomes[static_cast<size_t>(valor)]);
}

}  // namespace

std::string NomeTipo(TPdvTEFDTipo valor) {
    // One name per gateway kind, 21 in all. A kind added to the enum without a name here prints as
    // its ordinal.
    static constexpr std::array<std::string_view, 21> kNomes = {
        "gpNenhum",    "gpTefDial",         "gpTefDisc",   "gpHiperTef", "gpCliSiTef", "gpTefGpu",
        "gpVeSPague",  "gpBanese",          "gpTefAuttar", "gpGoodCard", "gpFoxWin",   "gpCliDTEF",
        "gpPetrocard", "gpCrediShop",       "gpTicketCar", "gpConvCard", "gpCappta",   "gpPayGo",
        "gpPayGoWeb",  "gpCliSiTefModular", "gpTefDirecao"};
    // The unscoped enum converts to int on its own, so every overload shares one Nome
    // instantiation per table size.
    return Nome(kNomes, valor);
}

std::string NomeTipo(TPdvTEFDReqEstado valor) {
    static constexpr std::array<std::string_view, 6> kNomes = {"reqNenhum",
                                                               "reqIniciando",
                                                               "reqCriandoArquivo",
                                                               "reqAguardandoResposta",
                                                               "reqConferindoResposta",
                                                               "reqFinalizada"};
    return Nome(kNomes, valor);
}

std::string NomeTipo(TPdvTEFDRespEstado valor) {
    static constexpr std::array<std::string_view, 4> kNomes = {
        "respNenhum", "respAguardandoResposta", "respProcessando", "respConcluida"};
    return Nome(kNomes, valor);
}

std::string NomeTipo(TPdvTEFDOperacaoMensagem valor) {
    static constexpr std::array<std::string_view, 7> kNomes = {"opmOK",
                                                               "opmYesNo",
                                                               "opmExibirMsgOperador",
                                                               "opmRemoverMsgOperador",
                                                               "opmExibirMsgCliente",
                                                               "opmRemoverMsgCliente",
                                                               "opmDestaqueVia"};
    return Nome(kNomes, valor);
}

std::string NomeTipo(TPdvTEFDOperacaoECF valor) {
    static constexpr std::array<std::string_view, 8> kNomes = {
        "opeAbreGerencial", "opeFechaGerencial", "opePulaLinhas",   "opeSubTotalizaCupom",
        "opeFechaCupom",    "opeFechaVinculado", "opeCancelaCupom", "opeImprimePagamentos"};
    return Nome(kNomes, valor);
}

std::string NomeTipo(TPdvTEFDTipoRelatorio valor) {
    static constexpr std::array<std::string_view, 2> kNomes = {"trGerencial", "trVinculado"};
    return Nome(kNomes, valor);
}

std::string NomeTipo(TPdvTEFDInfoECF valor) {
    static constexpr std::array<std::string_view, 3> kNomes = {"ineSubTotal", "ineEstadoECF",
                                                               "ineTotalAPagar"};
    return Nome(kNomes, valor);
}
