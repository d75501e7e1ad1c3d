#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QSystemTrayIcon;

#include "http/WebModule.h"

namespace app {
class Desktop;
}

namespace web {
class HttpServer;
}

// The main window: owns the HTTP server, starts and stops it, keeps a running log of those
// actions and hides in the tray instead of closing.
class TfrmPrincipal : public QWidget {
    Q_OBJECT

  public:
    // Message boxes, restarts and the tray go through `desktop`, which outlives the window. The
    // server's requests are served by web modules of `webModuleClass`. `arguments` are the
    // command-line arguments after the program name; a first argument of exactly "/MINIMIZED"
    // starts the server at once and hides the window in the tray. `porta` is the port field's
    // first text.
    TfrmPrincipal(app::Desktop& desktop, web::WebModuleFactory webModuleClass,
                  const QStringList& arguments = {}, const QString& porta = QStringLiteral("5201"),
                  QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    void StartServer(bool Silent);
    void StopServer(bool Silent);
    void AddMemo(const QString& S);
    void Minimizar();
    void ConfigButtonsReg();

    // Whether the program runs without a display (Qt's offscreen platform): then a start error
    // also goes to standard error and to the application log.
    static bool SemTela();

    // Whether the window is out of the way: hidden in the tray, or minimised where the desktop
    // has no tray (after "/MINIMIZED" or a close).
    bool Minimizado() const { return FMinimizado; }
    const web::HttpServer& Server() const { return *FServer; }

    // Handlers of the components, public so that every entry point can be driven directly.
    void FormShow();
    void ButtonStartClick();
    void ButtonStopClick();
    void btnConfiguracoesClick();
    void TrayIconDblClick();
    void Abrir1Click();
    void mnuIniciarClick();
    void mnuPararClick();
    void btnStartWindowsClick();
    void btnRemoveStartWindowsClick();
    void ReiniciarServio1Click();
    void Sobre1Click();
    void Sair1Click();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateComponents(const QString& porta);
    void CreatePopupMenu();
    void Restaurar();
    // Buttons and the port field follow the server state; run after every start and stop.
    void AtualizarEstado();

    QLabel* Label1 = nullptr;
    QPushButton* ButtonStart = nullptr;
    QPushButton* ButtonStop = nullptr;
    QLineEdit* EditPort = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPlainTextEdit* mmLog = nullptr;
    QPushButton* btnConfiguracoes = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* Abrir1 = nullptr;
    QAction* mnuIniciar = nullptr;
    QAction* mnuParar = nullptr;
    QAction* btnStartWindows = nullptr;
    QAction* btnRemoveStartWindows = nullptr;
    QAction* ReiniciarServio1 = nullptr;
    QAction* Sobre1 = nullptr;
    QAction* Sair1 = nullptr;

    app::Desktop& FDesktop;
    std::unique_ptr<web::HttpServer> FServer;
    bool FMinimizado = false;
};

// The program's main window, created at start-up.
extern TfrmPrincipal* frmPrincipal;
