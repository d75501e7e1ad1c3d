#include "app/TfrmConfiguracoes.h"

#include "app/Application.h"
#include "app/Desktop.h"
#include "app/FormStyle.h"
#include "app/TfrmImpressoras.h"
#include "core/StartupPaths.h"
#include "core/TFuncoes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>

namespace {

const std::string kSecao = "IMPRESSORA";

QString Ler(const char* ident) {
    return QString::fromStdString(TFuncoes::IniFileReadString(gIniFile, kSecao, ident));
}

void Gravar(const char* ident, const QLineEdit& campo) {
    TFuncoes::IniFileWriteString(gIniFile, kSecao, ident, campo.text().toStdString());
}

}  // namespace

TfrmConfiguracoes::TfrmConfiguracoes(app::Desktop& desktop, QWidget* parent)
    : QDialog(parent), FDesktop(desktop) {
    app::PrepararJanela(*this, QStringLiteral("Configurações"), 320, 225);

    Label1 = app::NovoComponente<QLabel>(this, "Label1", {16, 12, 200, 16},
                                         QStringLiteral("Impressora"));

    edtImpressora = app::NovoComponente<QLineEdit>(this, "edtImpressora", {16, 30, 250, 25});

    btnSelecionarImpressora = app::NovoComponente<QPushButton>(
        this, "btnSelecionarImpressora", {272, 29, 32, 27}, QStringLiteral("..."));

    Label2 = app::NovoComponente<QLabel>(this, "Label2", {16, 66, 120, 16},
                                         QStringLiteral("Largura (mm)"));

    // Digits only at the keyboard; the value is written as typed.
    auto* digitos =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);

    edtLargura = app::NovoComponente<QLineEdit>(this, "edtLargura", {16, 84, 120, 25},
                                                QStringLiteral("100"));
    edtLargura->setValidator(digitos);

    Label3 = app::NovoComponente<QLabel>(this, "Label3", {16, 120, 120, 16},
                                         QStringLiteral("Altura (mm)"));

    edtAltura =
        app::NovoComponente<QLineEdit>(this, "edtAltura", {16, 138, 120, 25}, QStringLiteral("50"));
    edtAltura->setValidator(digitos);

    btnSalvar = app::NovoComponente<QPushButton>(this, "btnSalvar", {16, 182, 288, 29},
                                                 QStringLiteral("Salvar"));
    btnSalvar->setAutoDefault(false);
    btnSelecionarImpressora->setAutoDefault(false);

    app::ConectarGuardado(btnSelecionarImpressora, &QPushButton::clicked, this,
                          &TfrmConfiguracoes::btnSelecionarImpressoraClick);
    app::ConectarGuardado(btnSalvar, &QPushButton::clicked, this,
                          &TfrmConfiguracoes::btnSalvarClick);
}

void TfrmConfiguracoes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        app::Guarded([this] { FormShow(); });
    }
}

void TfrmConfiguracoes::FormShow() {
    edtImpressora->setText(Ler("NOME"));
    edtLargura->setText(Ler("LARGURA"));
    edtAltura->setText(Ler("ALTURA"));
    if (edtLargura->text().isEmpty()) {
        edtLargura->setText(QStringLiteral("100"));
    }
    if (edtAltura->text().isEmpty()) {
        edtAltura->setText(QStringLiteral("50"));
    }
    btnSelecionarImpressora->setFocus();
}

void TfrmConfiguracoes::btnSelecionarImpressoraClick() {
    TfrmImpressoras impressoras(this);
    impressoras.exec();
    if (!impressoras.Impressora.isEmpty()) {
        edtImpressora->setText(impressoras.Impressora);
    }
}

void TfrmConfiguracoes::btnSalvarClick() {
    // A write that fails ends the save here: the keys after it stay as they were, and the
    // window stays open with what was typed.
    Gravar("NOME", *edtImpressora);
    Gravar("LARGURA", *edtLargura);
    Gravar("ALTURA", *edtAltura);
    FDesktop.ShowMessage(QStringLiteral("Configurações salvas!"));
    accept();
}
