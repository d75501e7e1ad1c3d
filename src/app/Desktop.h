#pragma once

#include <QString>

// What the windows and the application object ask of the desktop around them: message boxes,
// the program's own restart and whether there is a notification area for the tray icon. The
// program hands the real one to them at start-up; tests hand in one that answers by itself.
namespace app {

class Desktop {
  public:
    virtual ~Desktop() = default;
    // Information box with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // "Confirme" box with Yes and No; only Yes answers true.
    virtual bool Confirm(const QString& text) = 0;
    // Restarts the whole program (the tray's "Reiniciar Serviço", the exception handler).
    virtual void Restart() = 0;
    // Whether the desktop shows tray icons; without, a hidden window could never come back.
    virtual bool TrayAvailable() = 0;
};

// Qt message boxes (the information box and the application-modal "Confirme" box with the
// warning icon), TFuncoes::ResetarApp with the executable's file name and full path, and Qt's
// view of the notification area.
class QtDesktop : public Desktop {
  public:
    void ShowMessage(const QString& text) override;
    bool Confirm(const QString& text) override;
    void Restart() override;
    bool TrayAvailable() override;
};

}  // namespace app
