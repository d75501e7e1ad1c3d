/*
 * Builds the text-file gateway base and gives it a TPdvTEFDRespTXT response object.
 */
#include "tef/TPdvTEFDClassTXT.h"

TPdvTEFDClassTXT::TPdvTEFDClassTXT(TPdvTEFD* AOwner) : TPdvTEFDClass(AOwner) {
    FResp = std::make_unique<TPdvTEFDRespTXT>();
}
