#pragma once

#include <QString>

// Every message box of the windows goes through one dialog service, so the boxes can be
// answered without a person in front of the screen (tests install their own).
namespace app {

class DialogService {
  public:
    virtual ~DialogService() = default;
    // Information box with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // "Confirme" box with Yes and No; only Yes answers true.
    virtual bool Confirm(const QString& text) = 0;
};

// Qt message boxes: the information box and the application-modal "Confirme" box with the
// warning icon.
class QtDialogService : public DialogService {
  public:
    void ShowMessage(const QString& text) override;
    bool Confirm(const QString& text) override;
};

// The service in use; a QtDialogService until another one is installed.
DialogService& Dialogs();
// Installs `service` (not owned; nullptr goes back to the Qt boxes) and returns the one it
// replaces.
DialogService* InstallDialogService(DialogService* service);

}  // namespace app
