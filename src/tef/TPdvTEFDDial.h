#pragma once

#include "GatewayPadrao.h"  // from the folder of this system's files
#include "tef/TPdvTEFDClassTXT.h"

// The TEF Dial gateway, "TEF_DIAL": the exchange folder (req and resp) and its program, unless
// configured otherwise: C:\TEF_DIAL\ and C:\TEF_DIAL\tef_dial.exe on Windows, /opt/tef_dial
// and /opt/tef_dial/tef_dial on Linux.
class TPdvTEFDDial : public TPdvTEFDClassTXT {
  public:
    static constexpr const char* kPastaPadrao = tef::kPastaGatewayPadrao;

    explicit TPdvTEFDDial(TPdvTEFD* AOwner);

    std::string ClassName() const override { return "TPdvTEFDDial"; }

    // Points the four exchange files at `pasta` (req/intpos.tmp, req/intpos.001,
    // resp/intpos.sts, resp/intpos.001).
    void DefinirPasta(const std::string& pasta);
};
