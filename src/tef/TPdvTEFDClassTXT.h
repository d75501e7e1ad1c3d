#pragma once

#include "tef/TPdvTEFDClass.h"

// The base of the gateways that exchange text files: its response is a TPdvTEFDRespTXT.
class TPdvTEFDClassTXT : public TPdvTEFDClass {
  public:
    explicit TPdvTEFDClassTXT(TPdvTEFD* AOwner);
};
