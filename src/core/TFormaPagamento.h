#pragma once

// Payment form; the ordinals (0 to 8) are part of the interface.
enum class TFormaPagamento {
    fpAvista,
    fpAprazo,
    fpCartao,
    fpCheque,
    fpVarias,
    fpSemPagamento,
    fpOutro,
    fpPix,
    fpNULL,
};
