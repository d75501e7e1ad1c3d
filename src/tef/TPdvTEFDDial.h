#pragma once

#include "tef/TPdvTEFDClassTXT.h"

// The TEF Dial gateway, "TEF_DIAL": the exchange folder /opt/tef_dial (req/ and resp/) and its
// program /opt/tef_dial/tef_dial, unless configured otherwise.
class TPdvTEFDDial : public TPdvTEFDClassTXT {
  public:
    static constexpr const char* kPastaPadrao = "/opt/tef_dial";

    explicit TPdvTEFDDial(TPdvTEFD* AOwner);

    std::string ClassName() const override { return "TPdvTEFDDial"; }

    // Points the four exchange files at `pasta` (req/intpos.tmp, req/intpos.001,
    // resp/intpos.sts, resp/intpos.001).
    void DefinirPasta(const std::string& pasta);
};
