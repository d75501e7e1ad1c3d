#include "app/TfrmImpressoras.h"

#include "app/Application.h"
#include "app/FormStyle.h"

#include <QLabel>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>

TfrmImpressoras* frmImpressoras = nullptr;

TfrmImpressoras::TfrmImpressoras(QWidget* parent) : QDialog(parent) {
    app::PrepararJanela(*this, QStringLiteral("Impressoras"), 457, 190);

    Label1 = app::NovoComponente<QLabel>(this, "Label1", {12, 10, 300, 16},
                                         QStringLiteral("Selecionar Impressora"));

    lbxImpressoras = app::NovoComponente<QListWidget>(this, "lbxImpressoras", {12, 30, 433, 112});

    btnSelecionar = app::NovoComponente<QPushButton>(this, "btnSelecionar", {12, 150, 433, 30},
                                                     QStringLiteral("Selecionar"));
    btnSelecionar->setAutoDefault(false);
    QFont negrito = app::FormFont(13);
    negrito.setBold(true);
    btnSelecionar->setFont(negrito);
    QPalette azul = btnSelecionar->palette();
    azul.setColor(QPalette::ButtonText, Qt::blue);
    btnSelecionar->setPalette(azul);

    app::ConectarGuardado(btnSelecionar, &QPushButton::clicked, this,
                          &TfrmImpressoras::btnSelecionarClick);

    Impressora.clear();
    lbxImpressoras->addItems(QPrinterInfo::availablePrinterNames());
}

void TfrmImpressoras::btnSelecionarClick() {
    const QList<QListWidgetItem*> selecionados = lbxImpressoras->selectedItems();
    if (selecionados.isEmpty()) {
        return;
    }
    Impressora = selecionados.first()->text();
    accept();
}
