/*
 * Sets up the TEF Dial gateway with its type, its name, the default exchange folder and its
 * program path, each path joined with platform::JoinPath.
 */
#include "tef/TPdvTEFDDial.h"

#include "platform/Paths.h"

TPdvTEFDDial::TPdvTEFDDial(TPdvTEFD* AOwner) : TPdvTEFDClassTXT(AOwner) {
    FTipo = gpTefDial;
    Name = "TEF_DIAL";
    DefinirPasta(kPastaPadrao);
    // The program path is set apart from the folder, so a later DefinirPasta call leaves it as it
    // is.
    SetGPExeName(platform::JoinPath({kPastaPadrao, tef::kProgramaGatewayPadrao}));
}

void TPdvTEFDDial::DefinirPasta(const std::string& pasta) {
    SetArqReq(platform::JoinPath({pasta, "req", "intpos.001"}));
    SetArqResp(platform::JoinPath({pasta, "resp", "intpos.001"}));
    SetArqSTS(platform::JoinPath({pasta, "resp", "intpos.sts"}));
    SetArqTemp(platform::JoinPath({pasta, "req", "intpos.tmp"}));
}
