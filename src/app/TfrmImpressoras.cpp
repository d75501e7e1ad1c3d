#include "app/TfrmImpressoras.h"

#include "app/Application.h"
#include "app/FormStyle.h"
#include "core/TFuncoes.h"
#include "label/Spooler.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <exception>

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
    // The printers as label printing lists them, under the print scheduler's deadline: the
    // window is made at start-up, which a scheduler that never answers must not hold.
    try {
        const label::ListaDeImpressoras lista = label::Spooler().Impressoras();
        for (const std::string& nome : lista.Nomes) {
            lbxImpressoras->addItem(QString::fromStdString(nome));
        }
    } catch (const std::exception& e) {
        // No list then; the reason goes to the application log where there is one.
        try {
            TFuncoes::GravarLog(std::string("Impressoras: ") + e.what());
        } catch (...) {
        }
    }
}

void TfrmImpressoras::btnSelecionarClick() {
    const QList<QListWidgetItem*> selecionados = lbxImpressoras->selectedItems();
    if (selecionados.isEmpty()) {
        return;
    }
    Impressora = selecionados.first()->text();
    accept();
}
