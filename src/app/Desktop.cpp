#include "app/Desktop.h"

#include "core/TFuncoes.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace app {

void QtDesktop::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), text,
                    QMessageBox::Ok);
    box.exec();
}

bool QtDesktop::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Confirme"), text,
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // The question stays above every other window and blocks the whole program until answered.
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
}

void QtDesktop::Restart() {
    TFuncoes::ResetarApp(platform::ExecutableName(), platform::ExecutablePath());
}

bool QtDesktop::TrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace app
