/*
 * Builds the main window in code and ties it to a web::HttpServer made from the given web module
 * factory. Starting and stopping go through StartServer and StopServer: they read the port field,
 * add a time-stamped line to the memo, show a message through the desktop object when not silent,
 * and then call AtualizarEstado so the buttons and the port field follow the server. Closing only
 * hides the window in the tray, or minimises it where there is no tray, and the tray icon and its
 * menu bring it back. Only the "Sair" item ends the event loop. The menu also adds or removes a
 * start-up entry that passes "/MINIMIZED".
 */
#include "app/TfrmPrincipal.h"

#include "app/Application.h"
#include "app/Desktop.h"
#include "app/FormStyle.h"
#include "app/TfrmConfiguracoes.h"
#include "core/TFuncoes.h"
#include "http/HttpServer.h"
#include "platform/Paths.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStatusBar>
#include <QSystemTrayIcon>

#include <iostream>
#include <stdexcept>

TfrmPrincipal* frmPrincipal = nullptr;

namespace {

constexpr int kClientWidth = 428;
constexpr int kClientHeight = 229;

const QString kConfirmaFechar = QStringLiteral("Você deseja realmente fechar esta aplicação?");

// The port field's text as a TCP port: a decimal integer, leading blanks and a sign allowed,
// as the Windows version converted it (and with its message).
int PortaDoTexto(const QString& text) {
    // The pattern is anchored with no trailing blank, so " 80" and "+80" pass and "80 " fails;
    // toInt then reads the trimmed text, sign included.
    static const QRegularExpression inteiro(QStringLiteral("^\\s*[+-]?[0-9]+$"));
    bool ok = false;
    // Text the pattern rejects never reaches toInt and leaves ok false. A digit run too long for
    // int, such as "99999999999", also fails toInt, so it is reported as not an integer rather
    // than as out of range.
    const int value = inteiro.match(text).hasMatch() ? text.trimmed().toInt(&ok, 10) : 0;
    if (!ok) {
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid integer value");
    }
    // "70000" parses but is rejected here; 0 is accepted.
    if (value < 0 || value > 65535) {
        throw std::out_of_range("'" + text.toStdString() + "' is not a valid port number");
    }
    return value;
}

QString Mensagem(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

}  // namespace

TfrmPrincipal::TfrmPrincipal(app::Desktop& desktop, web::WebModuleFactory webModuleClass,
                             const QStringList& arguments, const QString& porta, QWidget* parent)
    : QWidget(parent), FDesktop(desktop) {
    // Components must exist first, because ConfigButtonsReg and AtualizarEstado below use the menu
    // actions and the buttons, and AtualizarEstado also reads FServer.
    CreateComponents(porta);

    FServer = std::make_unique<web::HttpServer>(std::move(webModuleClass));
    ConfigButtonsReg();
    AtualizarEstado();
    // Started by the session's autostart entry: serve at once, stay in the tray.
    if (arguments.value(0) == QStringLiteral("/MINIMIZED")) {
        // StartServer catches its own std::exception errors, so a bad port given at start-up ends
        // up in the log and is not thrown out of the constructor.
        ButtonStart->click();
        Minimizar();
    }
}

TfrmPrincipal::~TfrmPrincipal() = default;

void TfrmPrincipal::CreateComponents(const QString& porta) {
    app::PrepararJanela(*this, QStringLiteral("Talvane - v1.0"), kClientWidth, kClientHeight);

    Label1 = app::NovoComponente<QLabel>(this, "Label1", {8, 8, 80, 16}, QStringLiteral("Porta"));

    ButtonStart = app::NovoComponente<QPushButton>(this, "ButtonStart", {96, 25, 80, 27},
                                                   QStringLiteral("Iniciar"));

    ButtonStop = app::NovoComponente<QPushButton>(this, "ButtonStop", {182, 25, 80, 27},
                                                  QStringLiteral("Parar"));

    EditPort = app::NovoComponente<QLineEdit>(this, "EditPort", {8, 26, 80, 25}, porta);

    // The bar is placed by hand on the bottom 20 pixels. The memo fills the space between y=58 and
    // the bar with a 6-pixel gap: 229 - 20 - 58 - 6 = 145 pixels high.
    StatusBar1 = app::NovoComponente<QStatusBar>(this, "StatusBar1",
                                                 {0, kClientHeight - 20, kClientWidth, 20});
    StatusBar1->setSizeGripEnabled(false);
    auto* painel = new QLabel(QStringLiteral("Ozmira Soluções Corp."), StatusBar1);
    painel->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(painel, 1);

    mmLog = app::NovoComponente<QPlainTextEdit>(
        this, "mmLog", {8, 58, kClientWidth - 16, kClientHeight - 20 - 58 - 6});
    mmLog->setReadOnly(true);
    mmLog->setFont(app::FormFont(11));
    mmLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnConfiguracoes = app::NovoComponente<QPushButton>(this, "btnConfiguracoes",
                                                        {kClientWidth - 8 - 112, 25, 112, 27},
                                                        QStringLiteral("Configurações"));

    // Nothing is reached with Tab; the fields still take the focus when clicked.
    for (QPushButton* button : {ButtonStart, ButtonStop, btnConfiguracoes}) {
        button->setFocusPolicy(Qt::NoFocus);
    }
    EditPort->setFocusPolicy(Qt::ClickFocus);
    mmLog->setFocusPolicy(Qt::ClickFocus);

    app::ConectarGuardado(ButtonStart, &QPushButton::clicked, this,
                          &TfrmPrincipal::ButtonStartClick);
    app::ConectarGuardado(ButtonStop, &QPushButton::clicked, this, &TfrmPrincipal::ButtonStopClick);
    app::ConectarGuardado(btnConfiguracoes, &QPushButton::clicked, this,
                          &TfrmPrincipal::btnConfiguracoesClick);

    // The tray icon starts hidden; Minimizar shows it and Restaurar hides it again.
    TrayIcon = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(QStringLiteral("Quillon"));
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Single clicks do nothing here; the right-click menu comes from setContextMenu
                // below.
                if (reason == QSystemTrayIcon::DoubleClick) {
                    app::Guarded([this] { TrayIconDblClick(); });
                }
            });

    CreatePopupMenu();
    TrayIcon->setContextMenu(PopupMenu);
}

void TfrmPrincipal::CreatePopupMenu() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));

    // Each item gets its object name and its handler through the same guarded connection as the
    // buttons, and the action is returned so that ConfigButtonsReg can enable or disable it later.
    const auto item = [this](const char* name, const QString& caption,
                             void (TfrmPrincipal::*handler)()) {
        QAction* action = PopupMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        app::ConectarGuardado(action, &QAction::triggered, this, handler);
        return action;
    };
    const auto separador = [this](const char* name) {
        PopupMenu->addSeparator()->setObjectName(QLatin1String(name));
    };

    // The order of these calls is the order of the menu, separators included.
    Abrir1 = item("Abrir1", QStringLiteral("Abrir"), &TfrmPrincipal::Abrir1Click);
    mnuIniciar = item("mnuIniciar", QStringLiteral("Iniciar"), &TfrmPrincipal::mnuIniciarClick);
    mnuParar = item("mnuParar", QStringLiteral("Parar"), &TfrmPrincipal::mnuPararClick);
    btnStartWindows = item("btnStartWindows", QStringLiteral("Iniciar com o Windows"),
                           &TfrmPrincipal::btnStartWindowsClick);
    btnRemoveStartWindows =
        item("btnRemoveStartWindows", QStringLiteral("Remover da Inicialização do Windows"),
             &TfrmPrincipal::btnRemoveStartWindowsClick);
    separador("N3");
    ReiniciarServio1 = item("ReiniciarServio1", QStringLiteral("Reiniciar Serviço"),
                            &TfrmPrincipal::ReiniciarServio1Click);
    separador("N2");
    Sobre1 = item("Sobre1", QStringLiteral("Sobre"), &TfrmPrincipal::Sobre1Click);
    separador("N1");
    Sair1 = item("Sair1", QStringLiteral("Sair"), &TfrmPrincipal::Sair1Click);
}

void TfrmPrincipal::AddMemo(const QString& S) {
    // Each line starts with the local time in day/month/year hours:minutes:seconds form, then " -
    // " and the text.
    mmLog->appendPlainText(
        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
        QStringLiteral(" - ") + S);
}

void TfrmPrincipal::StartServer(bool Silent) {
    try {
        // A server that is already running is left as it is and still reports "Servidor
        // Iniciado.", so it keeps its port. The port field is read only when the server is
        // stopped, and a bad field throws before SetActive is called.
        if (!FServer->Active()) {
            FServer->ClearBindings();
            FServer->SetDefaultPort(PortaDoTexto(EditPort->text()));
            FServer->SetActive(true);
        }
        AddMemo(QStringLiteral("Servidor Iniciado."));
        if (!Silent) {
            FDesktop.ShowMessage(QStringLiteral("Servidor Iniciado com sucesso."));
        }
    } catch (const std::exception& e) {
        AddMemo(QStringLiteral("Erro: ") + Mensagem(e));
        if (!Silent) {
            FDesktop.ShowMessage(QStringLiteral("Erro ao iniciar servidor: ") + Mensagem(e));
        }
        if (SemTela()) {
            // Nobody sees the window: a copy that cannot serve must say so where it is seen.
            std::cerr << "talvane: Erro: " << e.what() << std::endl;
            try {
                TFuncoes::GravarLog(std::string("Erro: ") + e.what());
            } catch (const std::exception&) {
                // No application log in place: standard error has it.
            }
        }
    }
    AtualizarEstado();
}

bool TfrmPrincipal::SemTela() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void TfrmPrincipal::StopServer(bool Silent) {
    // This check comes before the confirmation, and its message is shown even when Silent is true.
    if (!FServer->Active()) {
        FDesktop.ShowMessage(QStringLiteral("O Servidor não está ativo."));
        return;
    }
    // The question is the same one asked on exit. Declining leaves the server running and skips
    // AtualizarEstado.
    if (!FDesktop.Confirm(kConfirmaFechar)) {
        return;
    }
    try {
        FServer->SetActive(false);
        FServer->ClearBindings();
        AddMemo(QStringLiteral("Servidor parado."));
        if (!Silent) {
            FDesktop.ShowMessage(QStringLiteral("Servidor parado com sucesso."));
        }
    } catch (const std::exception& e) {
        AddMemo(QStringLiteral("Erro: ") + Mensagem(e));
        if (!Silent) {
            FDesktop.ShowMessage(QStringLiteral("Erro ao parar servidor: ") + Mensagem(e));
        }
    }
    AtualizarEstado();
}

void TfrmPrincipal::AtualizarEstado() {
    const bool ativo = FServer->Active();
    ButtonStart->setEnabled(!ativo);
    ButtonStop->setEnabled(ativo);
    EditPort->setEnabled(!ativo);
}

void TfrmPrincipal::Minimizar() {
    FMinimizado = true;
    if (!FDesktop.TrayAvailable()) {
        // No notification area to come back from: the window goes to the task bar instead.
        showMinimized();
        return;
    }
    // The window is hidden first and then flagged as minimised; Restaurar clears the flag before
    // show(), so the window comes back in its normal state.
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    TrayIcon->show();
}

void TfrmPrincipal::Restaurar() {
    TrayIcon->hide();
    // The minimised bit is cleared before show() so the window does not reappear minimised, and
    // this also undoes the showMinimized fallback of Minimizar.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    FMinimizado = false;
    show();
    raise();
    activateWindow();
}

void TfrmPrincipal::ConfigButtonsReg() {
    // Exactly one of the two items is enabled: registering while TFuncoes::EstaResident reports
    // false, removing while it reports true.
    btnStartWindows->setEnabled(!TFuncoes::EstaResident());
    btnRemoveStartWindows->setEnabled(!btnStartWindows->isEnabled());
}

void TfrmPrincipal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown by the program (start-up, "Abrir", double click), not by the window manager
    // giving back a minimised window.
    if (!event->spontaneous()) {
        // Every programmatic show, restoring from the tray included, calls StartServer(true). When
        // the server is already running, that only adds another "Servidor Iniciado." line to the
        // log.
        app::Guarded([this] { FormShow(); });
    }
}

void TfrmPrincipal::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window and its server alive; the close button only minimises.
    event->ignore();
    Minimizar();
}

void TfrmPrincipal::FormShow() {
    StartServer(true);
}

void TfrmPrincipal::ButtonStartClick() {
    // The buttons are silent and their result shows only in the log; the tray menu's Iniciar and
    // Parar show message boxes.
    StartServer(true);
}

void TfrmPrincipal::ButtonStopClick() {
    StopServer(true);
}

void TfrmPrincipal::btnConfiguracoesClick() {
    // The dialog lives on the stack and exec() blocks until it is closed.
    TfrmConfiguracoes configuracoes(FDesktop, this);
    configuracoes.exec();
}

void TfrmPrincipal::TrayIconDblClick() {
    Restaurar();
}

void TfrmPrincipal::Abrir1Click() {
    Restaurar();
}

void TfrmPrincipal::mnuIniciarClick() {
    StartServer(false);
}

void TfrmPrincipal::mnuPararClick() {
    StopServer(false);
}

void TfrmPrincipal::btnStartWindowsClick() {
    if (!FDesktop.Confirm(
            QStringLiteral("Deseja realmente inicializar o Quillon com o Windows?"))) {
        return;
    }
    // The command saved is the executable path followed by " /MINIMIZED", which the constructor
    // recognises as the first argument and uses to start serving and hide at once.
    TFuncoes::Resident(platform::ExecutablePath() + " /MINIMIZED");
    ConfigButtonsReg();
    FDesktop.ShowMessage(QStringLiteral("Concluído."));
}

void TfrmPrincipal::btnRemoveStartWindowsClick() {
    // An empty command removes the entry. Unlike registering, no confirmation is asked.
    TFuncoes::Resident({});
    ConfigButtonsReg();
    FDesktop.ShowMessage(QStringLiteral("Quillon removido da Inicialização com o Windows."));
}

void TfrmPrincipal::ReiniciarServio1Click() {
    if (FDesktop.Confirm(QStringLiteral("Você deseja reiniciar esta aplicação agora?"))) {
        FDesktop.Restart();
    }
}

void TfrmPrincipal::Sobre1Click() {
    FDesktop.ShowMessage(
        QStringLiteral("Talvane v1.0 - Servidor de Aplicação Para Impressão de Etiquetas"));
}

void TfrmPrincipal::Sair1Click() {
    // The same confirmation text as stopping the server.
    if (FDesktop.Confirm(kConfirmaFechar)) {
        // exit, not quit: quit asks every window to close, and this one only hides.
        QCoreApplication::exit(0);
    }
}
