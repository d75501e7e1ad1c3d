#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "posprinter/TPdvPosComandos.h"

namespace posprinter {

// What a printer model is as data: the name ModeloStr reports, its fixed command bytes, the tags
// it cannot print (lower case), and by how much its condensed and expanded fonts divide the
// column count. The model classes add only what has to be computed.
struct DadosModelo {
    std::string_view Nome;
    TPdvPosComandos Cmd;
    std::vector<std::string> TagsNaoSuportadas;
    TPdvPosRazaoColunaFonte RazaoColunaFonte;
};

const DadosModelo& ModeloTexto();
const DadosModelo& ModeloEscPosEpson();
const DadosModelo& ModeloEscDiebold();

}  // namespace posprinter
