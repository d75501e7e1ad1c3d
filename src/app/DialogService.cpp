#include "app/DialogService.h"

#include <QApplication>
#include <QMessageBox>

namespace app {

namespace {

QtDialogService& QtDialogs() {
    static QtDialogService service;
    return service;
}

DialogService* gInstalled = nullptr;

}  // namespace

void QtDialogService::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), text,
                    QMessageBox::Ok);
    box.exec();
}

bool QtDialogService::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Confirme"), text,
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // The question stays above every other window and blocks the whole program until answered.
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
}

DialogService& Dialogs() {
    return gInstalled != nullptr ? *gInstalled : QtDialogs();
}

DialogService* InstallDialogService(DialogService* service) {
    DialogService* previous = gInstalled;
    gInstalled = service;
    return previous;
}

}  // namespace app
