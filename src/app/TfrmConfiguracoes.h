#pragma once

#include <QDialog>

namespace app {
class Desktop;
}

class QLabel;
class QLineEdit;
class QPushButton;

// The label settings: printer name, label width and height, kept in section "IMPRESSORA"
// of CONFIG.ini (gIniFile).
class TfrmConfiguracoes : public QDialog {
    Q_OBJECT

  public:
    // The confirmation of a save goes through `desktop`.
    explicit TfrmConfiguracoes(app::Desktop& desktop, QWidget* parent = nullptr);

    void FormShow();
    void btnSelecionarImpressoraClick();
    void btnSalvarClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* Label1 = nullptr;
    QLineEdit* edtImpressora = nullptr;
    QPushButton* btnSelecionarImpressora = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtLargura = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* edtAltura = nullptr;
    QPushButton* btnSalvar = nullptr;

    app::Desktop& FDesktop;
};
