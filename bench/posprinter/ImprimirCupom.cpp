// bench_posprinter_receipt OUTPUT: prints the typical card receipt of the benchmark through a
// FILE: port, as the payment does (Diebold model, code page 850, 48 columns), so that
// receipt-preview can draw it (the README's picture).
#include <iostream>

#include "CupomTipico.h"
#include "posprinter/TPdvPosPrinter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "uso: bench_posprinter_receipt SAIDA\n";
        return 2;
    }
    TPdvPosPrinter printer;
    printer.SetModelo(TPdvPosPrinterModelo::ppEscDiebold);
    printer.SetPaginaDeCodigo(TPdvPosPaginaCodigo::pc850);
    printer.SetColunasFonteNormal(48);
    printer.SetLinhasEntreCupons(4);
    printer.SetPorta(std::string("FILE:") + argv[1]);
    printer.Ativar();
    printer.Buffer().Assign(CupomTipico());
    printer.Imprimir();
    return 0;
}
