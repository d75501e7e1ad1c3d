#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// Chooses one of the printers installed on this machine, in the order the print system
// lists them.
class TfrmImpressoras : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmImpressoras(QWidget* parent = nullptr);

    void btnSelecionarClick();

    // The chosen printer; empty until "Selecionar" picks one.
    QString Impressora;

  private:
    QLabel* Label1 = nullptr;
    QListWidget* lbxImpressoras = nullptr;
    QPushButton* btnSelecionar = nullptr;
};

// The hidden printer selection window created at start-up.
extern TfrmImpressoras* frmImpressoras;
