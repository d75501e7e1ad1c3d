#pragma once

#include <string>

#include "label/TRLReport.h"

// The label form: never shown, it only holds the report that prints one label and the two lines
// it prints. A new one is made for every label.
class TfrmPrint {
  public:
    // Runs FormCreate: the report takes the printer and page size of CONFIG.ini (gIniFile).
    TfrmPrint();
    TfrmPrint(const TfrmPrint&) = delete;
    TfrmPrint& operator=(const TfrmPrint&) = delete;

    std::string Linha1;
    std::string Linha2;

    TRLReport RLReport1{"RLReport1"};
    TRLBand RLBand1;
    TRLLabel lblNome;
    TRLLabel lblDescricao;

    void FormCreate();
    void RLReport1BeforePrint();
};

// The label form being printed, or null. Only the label service sets it, under its lock.
extern TfrmPrint* frmPrint;

// Settings of section "IMPRESSORA" in CONFIG.ini: a page size key read as a decimal integer, or
// `padrao` when it is missing or not an integer.
int LerTamanho(const std::string& chave, int padrao);
