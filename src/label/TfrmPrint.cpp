#include "label/TfrmPrint.h"

#include "core/AsciiText.h"
#include "core/StartupPaths.h"
#include "core/TFuncoes.h"

TfrmPrint* frmPrint = nullptr;

namespace {

constexpr const char* kSecao = "IMPRESSORA";
constexpr int kLarguraPadrao = 100;
constexpr int kAlturaPadrao = 50;

std::string Ler(const std::string& chave) {
    return TFuncoes::IniFileReadString(gIniFile, kSecao, chave);
}

}  // namespace

int LerTamanho(const std::string& chave, int padrao) {
    // A number too large for an integer is not an integer either.
    return core::ParseInteger<int>(core::TrimBlanks(Ler(chave))).value_or(padrao);
}

TfrmPrint::TfrmPrint() {
    // The layout of the label, in the report's units: millimetres for the page and the band's
    // margin, pixels at 96 dpi inside the band.
    RLReport1.PageSetup.LeftMargin = 0;
    RLReport1.PageSetup.TopMargin = 0;
    RLReport1.PageSetup.RightMargin = 0;
    RLReport1.PageSetup.BottomMargin = 0;
    RLReport1.Font = TRLFont{"Arial", 13, false, 0x000000};
    RLReport1.ShowDialog = false;
    RLReport1.BeforePrint = [this] { RLReport1BeforePrint(); };

    RLBand1.LeftMargin = 10;
    RLBand1.Height = 186;

    lblNome.Alignment = TRLAlignment::Center;
    lblNome.Font = TRLFont{"Arial", 21, true, 0x000000};
    lblNome.Top = 60;
    lblNome.Height = 24;

    lblDescricao.Alignment = TRLAlignment::Center;
    lblDescricao.Font = TRLFont{"Arial", 16, false, 0x000000};
    lblDescricao.Top = 87;
    lblDescricao.Height = 18;

    RLBand1.Controls = {&lblNome, &lblDescricao};
    RLReport1.Bands = {&RLBand1};

    FormCreate();
}

void TfrmPrint::FormCreate() {
    // A name that matches no installed printer, or none at all, keeps the printer selected.
    RLPrinter::SetPrinterByName(Ler("NOME"));
    RLReport1.PageSetup.PaperWidth = LerTamanho("LARGURA", kLarguraPadrao);
    RLReport1.PageSetup.PaperHeight = LerTamanho("ALTURA", kAlturaPadrao);
}

void TfrmPrint::RLReport1BeforePrint() {
    lblNome.Caption = Linha1;
    lblDescricao.Caption = Linha2;
}
