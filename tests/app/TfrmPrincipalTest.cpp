/*
 * Tests the main window, which starts and stops an HTTP server on the port typed into it. It is
 * driven by its buttons, its tray menu and its start arguments. The fake desktop answers every
 * confirmation and records messages, and XDG_CONFIG_HOME is redirected to a temporary folder so
 * the autostart entry stays there. Expectations cover the memo log, whose lines carry a time
 * stamp, the enabled state of the controls, tray-versus-minimise behaviour when the window is
 * closed, the autostart items, restart, and quitting the event loop.
 */
#include "FakeDesktop.h"
#include "app/TfrmPrincipal.h"
#include "core/TFuncoes.h"
#include "http/HttpServer.h"
#include "support/CaseName.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

// A main window on an ephemeral port, with its message boxes answered by a fake and its
// autostart entry kept in a folder of its own.
class PrincipalTest : public ::testing::Test {
  protected:
    // Port "0" lets the system choose a free port, so tests never collide. On a second call the
    // new window is built before the old one is released by the assignment, and both can exist at
    // once without a port clash.
    void Criar(const QStringList& argumentos = {}, const QString& porta = QStringLiteral("0")) {
        janela =
            std::make_unique<TfrmPrincipal>(desktop, web::WebModuleFactory{}, argumentos, porta);
    }
    void CriarEMostrar() {
        Criar();
        janela->show();
    }

    template <typename T>
    T* Componente(const char* nome) {
        T* componente = janela->findChild<T*>(QLatin1String(nome));
        EXPECT_NE(componente, nullptr) << nome;
        return componente;
    }
    // trigger runs the action's slots as a click in the tray menu would.
    void Acionar(const char* item) { Componente<QAction>(item)->trigger(); }
    void Clicar(const char* botao) {
        QTest::mouseClick(Componente<QPushButton>(botao), Qt::LeftButton);
    }
    void Digitar(const QString& porta) {
        QLineEdit* campo = Componente<QLineEdit>("EditPort");
        campo->clear();
        QTest::keyClicks(campo, porta);
    }

    // With SkipEmptyParts an empty memo gives an empty list rather than one empty line.
    QStringList Memo() {
        return Componente<QPlainTextEdit>("mmLog")->toPlainText().split(QChar('\n'),
                                                                        Qt::SkipEmptyParts);
    }
    // The memo's texts without their time stamps; every line must carry one.
    QStringList TextosDoMemo() {
        // Matches a two-two-four digit date, a two-two-two digit time, " - ", and captures the
        // rest. A line without a stamp records a failure and still adds an empty text.
        static const QRegularExpression linha(
            QStringLiteral("^\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2} - (.*)$"));
        QStringList textos;
        for (const QString& l : Memo()) {
            const QRegularExpressionMatch m = linha.match(l);
            EXPECT_TRUE(m.hasMatch()) << l.toStdString();
            textos << m.captured(1);
        }
        return textos;
    }
    // Server() belongs to the window, so this needs a window already created.
    bool Ativo() const { return janela->Server().Active(); }
    bool BandejaVisivel() { return Componente<QSystemTrayIcon>("TrayIcon")->isVisible(); }

    support::TempDir pasta;
    // Members are built in declaration order: the folder exists before XDG_CONFIG_HOME points into
    // it, and both come before any window.
    support::EnvGuard config{"XDG_CONFIG_HOME", pasta.File("config")};
    FakeDesktop desktop;
    // Declared last so it is destroyed first, while the desktop it refers to and the redirected
    // configuration still exist.
    std::unique_ptr<TfrmPrincipal> janela;
};

TEST_F(PrincipalTest, ComponentsAndTrayMenuInTheirOrder) {
    Criar();
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Talvane - v1.0"));
    EXPECT_EQ(janela->size(), QSize(428, 229));
    EXPECT_TRUE(janela->windowFlags() & Qt::Tool);
    EXPECT_FALSE(janela->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    QStringList nomes;
    // children() lists the window's direct children in creation order; unnamed ones are skipped.
    for (QObject* filho : janela->children()) {
        if (!filho->objectName().isEmpty()) {
            nomes << filho->objectName();
        }
    }
    EXPECT_EQ(nomes, QStringList({"Label1", "ButtonStart", "ButtonStop", "EditPort", "StatusBar1",
                                  "mmLog", "btnConfiguracoes", "TrayIcon", "PopupMenu"}));
    for (const char* nome :
         {"ButtonStart", "ButtonStop", "EditPort", "btnConfiguracoes", "mmLog"}) {
        // None of these controls take focus with Tab.
        EXPECT_FALSE(Componente<QWidget>(nome)->focusPolicy() & Qt::TabFocus) << nome;
    }
    EXPECT_EQ(Componente<QSystemTrayIcon>("TrayIcon")->toolTip(), QStringLiteral("Quillon"));

    QStringList itens;
    for (QAction* acao : Componente<QMenu>("PopupMenu")->actions()) {
        // Separators have no text, so they are written as "-".
        itens << acao->objectName() + "=" +
                     (acao->isSeparator() ? QStringLiteral("-") : acao->text());
    }
    EXPECT_EQ(itens, QStringList({"Abrir1=Abrir", "mnuIniciar=Iniciar", "mnuParar=Parar",
                                  "btnStartWindows=Iniciar com o Windows",
                                  "btnRemoveStartWindows=Remover da Inicialização do Windows",
                                  "N3=-", "ReiniciarServio1=Reiniciar Serviço", "N2=-",
                                  "Sobre1=Sobre", "N1=-", "Sair1=Sair"}));
}

struct CasoArgumentos {
    const char* name;
    QStringList argumentos;
    bool minimizado;
};

class ArgumentosTest : public PrincipalTest,
                       public ::testing::WithParamInterface<CasoArgumentos> {};

// Only an exact, case-sensitive "/MINIMIZED" as the first argument starts hidden in the tray and
// serves at once. Any other start serves only when the window is shown.
TEST_P(ArgumentosTest, OnlyTheExactSwitchStartsHiddenAndServing) {
    Criar(GetParam().argumentos);

    EXPECT_EQ(janela->Minimizado(), GetParam().minimizado);
    EXPECT_EQ(BandejaVisivel(), GetParam().minimizado);
    EXPECT_FALSE(janela->isVisible());
    EXPECT_EQ(Ativo(), GetParam().minimizado);
    if (!GetParam().minimizado) {
        // A normal start serves once the window is shown.
        janela->show();
        EXPECT_TRUE(Ativo());
        EXPECT_FALSE(BandejaVisivel());
    }
    // Either way exactly one start is logged, and nothing is asked or shown.
    EXPECT_EQ(TextosDoMemo(), QStringList{"Servidor Iniciado."});
    EXPECT_TRUE(desktop.mensagens.isEmpty());
    EXPECT_TRUE(desktop.confirmacoes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Inicio, ArgumentosTest,
    ::testing::Values(CasoArgumentos{"Minimized", {"/MINIMIZED"}, true},
                      CasoArgumentos{"MinimizedThenOther", {"/MINIMIZED", "/qualquer"}, true},
                      CasoArgumentos{"LowerCase", {"/minimized"}, false},
                      CasoArgumentos{"NoArguments", {}, false},
                      CasoArgumentos{"MinimizedNotFirst", {"/outro", "/MINIMIZED"}, false},
                      CasoArgumentos{"MinimizedWithBlank", {"/MINIMIZED "}, false}),
    support::CaseName());

TEST_F(PrincipalTest, ButtonsAndPortFieldFollowTheServerState) {
    Criar();
    EXPECT_TRUE(Componente<QPushButton>("ButtonStart")->isEnabled());
    EXPECT_FALSE(Componente<QPushButton>("ButtonStop")->isEnabled());
    EXPECT_TRUE(Componente<QLineEdit>("EditPort")->isEnabled());

    Clicar("ButtonStart");
    EXPECT_TRUE(Ativo());
    EXPECT_FALSE(Componente<QPushButton>("ButtonStart")->isEnabled());
    EXPECT_TRUE(Componente<QPushButton>("ButtonStop")->isEnabled());
    EXPECT_FALSE(Componente<QLineEdit>("EditPort")->isEnabled());
    EXPECT_TRUE(desktop.mensagens.isEmpty());

    Clicar("ButtonStop");
    EXPECT_FALSE(Ativo());
    EXPECT_TRUE(Componente<QPushButton>("ButtonStart")->isEnabled());
    EXPECT_FALSE(Componente<QPushButton>("ButtonStop")->isEnabled());
    EXPECT_TRUE(Componente<QLineEdit>("EditPort")->isEnabled());
    EXPECT_EQ(TextosDoMemo(), QStringList({"Servidor Iniciado.", "Servidor parado."}));
    EXPECT_EQ(desktop.confirmacoes, QStringList{"Você deseja realmente fechar esta aplicação?"});
    EXPECT_TRUE(desktop.mensagens.isEmpty());
}

TEST_F(PrincipalTest, TrayStartWhileActiveOnlyLogsAndReports) {
    CriarEMostrar();
    // With port 0 this is the port the system assigned.
    const int porta = janela->Server().BoundPort();

    // Starting while active keeps the same listener and port; it only logs again and shows a
    // success box.
    Acionar("mnuIniciar");

    EXPECT_TRUE(Ativo());
    EXPECT_EQ(janela->Server().BoundPort(), porta);
    EXPECT_EQ(TextosDoMemo(), QStringList({"Servidor Iniciado.", "Servidor Iniciado."}));
    EXPECT_EQ(desktop.mensagens, QStringList{"Servidor Iniciado com sucesso."});
}

struct CasoParar {
    const char* name;
    // An empty item means the window's ButtonStop is clicked instead of a menu action.
    const char* item;  // empty: the window's button
    bool resposta;
    QStringList memo;
    QStringList mensagens;
};

class PararTest : public PrincipalTest, public ::testing::WithParamInterface<CasoParar> {};

TEST_P(PararTest, StopsOnlyAfterYes) {
    CriarEMostrar();
    desktop.resposta = GetParam().resposta;

    // Tests the first character, so "" selects the button.
    if (*GetParam().item != '\0') {
        Acionar(GetParam().item);
    } else {
        Clicar("ButtonStop");
    }

    // Answering No keeps the server running and adds nothing to the memo.
    EXPECT_EQ(Ativo(), !GetParam().resposta);
    EXPECT_EQ(desktop.confirmacoes, QStringList{"Você deseja realmente fechar esta aplicação?"});
    EXPECT_EQ(TextosDoMemo(), GetParam().memo);
    // Only the tray's stop shows a success box; the button stays silent.
    EXPECT_EQ(desktop.mensagens, GetParam().mensagens);
}

INSTANTIATE_TEST_SUITE_P(
    Respostas, PararTest,
    ::testing::Values(CasoParar{"MenuYes",
                                "mnuParar",
                                true,
                                {"Servidor Iniciado.", "Servidor parado."},
                                {"Servidor parado com sucesso."}},
                      CasoParar{"MenuNo", "mnuParar", false, {"Servidor Iniciado."}, {}},
                      CasoParar{
                          "ButtonYes", "", true, {"Servidor Iniciado.", "Servidor parado."}, {}},
                      CasoParar{"ButtonNo", "", false, {"Servidor Iniciado."}, {}}),
    support::CaseName());

TEST_F(PrincipalTest, StopWhileInactiveTellsSoAndAsksNothing) {
    Criar();
    // Stops through both the direct call with true and the tray item. Both must report the
    // inactive server and ask nothing.
    for (const bool silencioso : {false, true}) {
        desktop.mensagens.clear();
        if (silencioso) {
            janela->StopServer(true);
        } else {
            Acionar("mnuParar");
        }
        EXPECT_EQ(desktop.mensagens, QStringList{"O Servidor não está ativo."});
    }
    EXPECT_TRUE(desktop.confirmacoes.isEmpty());
    // A stop that never happened logs nothing.
    EXPECT_TRUE(Memo().isEmpty());
}

struct CasoPorta {
    const char* name;
    const char* texto;
    const char* erro;
};

class PortaInvalidaTest : public PrincipalTest, public ::testing::WithParamInterface<CasoPorta> {};

TEST_P(PortaInvalidaTest, IsAStartErrorAndTheServerStaysInactive) {
    Criar();
    Digitar(QString::fromUtf8(GetParam().texto));

    // Tries both start paths with the same text, so the memo gets the error twice.
    Clicar("ButtonStart");
    Acionar("mnuIniciar");

    const QString erro = QString::fromUtf8(GetParam().erro);
    EXPECT_FALSE(Ativo());
    EXPECT_EQ(TextosDoMemo(), QStringList({"Erro: " + erro, "Erro: " + erro}));
    // Only the tray's start shows a box.
    EXPECT_EQ(desktop.mensagens, QStringList{"Erro ao iniciar servidor: " + erro});
    EXPECT_TRUE(Componente<QPushButton>("ButtonStart")->isEnabled());
    EXPECT_TRUE(Componente<QLineEdit>("EditPort")->isEnabled());
}

// "99999999999" fails as an integer before any range check. "65536" (one above 65535) and "-1"
// parse as integers but are refused as ports.
INSTANTIATE_TEST_SUITE_P(
    Textos, PortaInvalidaTest,
    ::testing::Values(CasoPorta{"Letters", "abc", "'abc' is not a valid integer value"},
                      CasoPorta{"Empty", "", "'' is not a valid integer value"},
                      CasoPorta{"InnerBlank", "52 01", "'52 01' is not a valid integer value"},
                      CasoPorta{"TrailingLetter", "5201x", "'5201x' is not a valid integer value"},
                      CasoPorta{"BeyondInteger", "99999999999",
                                "'99999999999' is not a valid integer value"},
                      CasoPorta{"AbovePortRange", "65536", "'65536' is not a valid port number"},
                      CasoPorta{"Negative", "-1", "'-1' is not a valid port number"}),
    support::CaseName());

// A port some other program already listens on.
class PortaOcupada {
  public:
    // Binds port 0 on all addresses and then asks getsockname which port the system gave. The
    // socket is already created by the member initializer, so a negative fd_ covers a failed
    // socket call too.
    PortaOcupada() {
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_ANY);
        // Input and output for getsockname: the size of the buffer in, the size of the address
        // written out.
        socklen_t tamanho = sizeof endereco;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
            listen(fd_, 1) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
            ADD_FAILURE() << "could not listen on a free port";
        }
        // The port comes back in network byte order.
        porta_ = ntohs(endereco.sin_port);
    }
    // Closing the socket frees the port when the test ends.
    ~PortaOcupada() { close(fd_); }
    PortaOcupada(const PortaOcupada&) = delete;
    PortaOcupada& operator=(const PortaOcupada&) = delete;
    int porta() const { return porta_; }

  private:
    int fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int porta_ = 0;
};

TEST_F(PrincipalTest, PortTakenIsAStartErrorAndAnotherPortStillWorks) {
    PortaOcupada ocupada;
    Criar();
    Digitar(QString::number(ocupada.porta()));

    Acionar("mnuIniciar");

    EXPECT_FALSE(Ativo());
    // ASSERT on the sizes so that first() below has an element to return.
    ASSERT_EQ(Memo().size(), 1);
    EXPECT_TRUE(TextosDoMemo().first().startsWith("Erro: ")) << Memo().first().toStdString();
    ASSERT_EQ(desktop.mensagens.size(), 1);
    EXPECT_TRUE(desktop.mensagens.first().startsWith("Erro ao iniciar servidor: "));
    // Something must follow the prefix: the reason the bind failed.
    EXPECT_GT(desktop.mensagens.first().size(),
              QStringLiteral("Erro ao iniciar servidor: ").size());

    // After the failure the field is enabled again, and a free port starts normally.
    Digitar(QStringLiteral("0"));
    Clicar("ButtonStart");
    EXPECT_TRUE(Ativo());
    EXPECT_EQ(TextosDoMemo().last(), QStringLiteral("Servidor Iniciado."));
}

class RestaurarTest : public PrincipalTest, public ::testing::WithParamInterface<bool> {
  protected:
    // With true, restores through the tray's "Abrir" item; with false, by emitting the tray icon's
    // double-click activation directly.
    void Restaurar() {
        if (GetParam()) {
            Acionar("Abrir1");
        } else {
            emit Componente<QSystemTrayIcon>("TrayIcon")->activated(QSystemTrayIcon::DoubleClick);
        }
    }
};

TEST_P(RestaurarTest, CloseHidesInTheTrayAndRestoringStartsTheServerAgain) {
    CriarEMostrar();
    // Stopped first, so restoring must visibly start the server again.
    Clicar("ButtonStop");
    ASSERT_FALSE(Ativo());

    // close returns false because the window ignores the close and hides in the tray instead.
    EXPECT_FALSE(janela->close());
    EXPECT_FALSE(janela->isVisible());
    EXPECT_TRUE(janela->Minimizado());
    EXPECT_TRUE(BandejaVisivel());
    EXPECT_FALSE(Ativo());

    Restaurar();
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(janela->isMinimized());
    EXPECT_FALSE(BandejaVisivel());
    EXPECT_TRUE(Ativo());
    EXPECT_EQ(TextosDoMemo(),
              QStringList({"Servidor Iniciado.", "Servidor parado.", "Servidor Iniciado."}));

    // Restoring a window whose server runs only logs the start again.
    janela->close();
    // The server is already running, so the restore only adds a fourth start line and shows no
    // box.
    Restaurar();
    EXPECT_TRUE(Ativo());
    EXPECT_EQ(TextosDoMemo().size(), 4);
    EXPECT_TRUE(desktop.mensagens.isEmpty());
}

// PrintToStringParamName names the two cases "true" and "false".
INSTANTIATE_TEST_SUITE_P(AbrirOuDuploClique, RestaurarTest, ::testing::Bool(),
                         ::testing::PrintToStringParamName());

// Without a notification area a hidden window could never be shown again: closing it (or the
// "/MINIMIZED" start) minimises it to the task bar instead, and the tray icon stays hidden.
TEST_F(PrincipalTest, WithoutANotificationAreaTheWindowIsMinimisedInstead) {
    // Set before the window is built, since the window asks the desktop whether a tray exists.
    desktop.bandeja = false;
    CriarEMostrar();
    EXPECT_FALSE(janela->close());
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(janela->isMinimized());
    EXPECT_TRUE(janela->Minimizado());
    EXPECT_FALSE(BandejaVisivel());
    EXPECT_TRUE(Ativo());

    // Replaces the window. With no tray, "/MINIMIZED" shows it minimised but still serving.
    Criar({"/MINIMIZED"});
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(janela->isMinimized());
    EXPECT_FALSE(BandejaVisivel());
    EXPECT_TRUE(Ativo());
}

TEST_F(PrincipalTest, AutostartItemsFollowTheEntry) {
    Criar();
    QAction* iniciar = Componente<QAction>("btnStartWindows");
    QAction* remover = Componente<QAction>("btnRemoveStartWindows");
    EXPECT_TRUE(iniciar->isEnabled());
    EXPECT_FALSE(remover->isEnabled());

    // Answering No leaves the entry absent and the start item enabled, with no message.
    desktop.resposta = false;
    iniciar->trigger();
    EXPECT_FALSE(TFuncoes::EstaResident());
    EXPECT_TRUE(iniciar->isEnabled());
    EXPECT_TRUE(desktop.mensagens.isEmpty());

    desktop.resposta = true;
    iniciar->trigger();
    EXPECT_TRUE(TFuncoes::EstaResident());
    EXPECT_FALSE(iniciar->isEnabled());
    EXPECT_TRUE(remover->isEnabled());
    EXPECT_EQ(desktop.confirmacoes,
              QStringList(2, "Deseja realmente inicializar o Quillon com o Windows?"));
    EXPECT_EQ(desktop.mensagens, QStringList{"Concluído."});

    // A window created now sees the entry.
    TfrmPrincipal outra(desktop, web::WebModuleFactory{}, {}, QStringLiteral("0"));
    // A new window reads the entry at construction, so its start item comes up disabled.
    EXPECT_FALSE(outra.findChild<QAction*>("btnStartWindows")->isEnabled());

    desktop.mensagens.clear();
    remover->trigger();
    EXPECT_FALSE(TFuncoes::EstaResident());
    EXPECT_TRUE(iniciar->isEnabled());
    EXPECT_FALSE(remover->isEnabled());
    // Removal asks nothing, so the count stays at the two earlier confirmations.
    EXPECT_EQ(desktop.confirmacoes.size(), 2);  // removing asks nothing
    EXPECT_EQ(desktop.mensagens, QStringList{"Quillon removido da Inicialização com o Windows."});
}

TEST_F(PrincipalTest, RestartOnlyAfterYes) {
    Criar();
    for (const bool resposta : {false, true}) {
        desktop.resposta = resposta;
        Acionar("ReiniciarServio1");
        // The desktop counts a restart only for the Yes answer: 0 after No, 1 after Yes.
        EXPECT_EQ(desktop.reinicios, resposta ? 1 : 0);
    }
    EXPECT_EQ(desktop.confirmacoes, QStringList(2, "Você deseja reiniciar esta aplicação agora?"));
}

TEST_F(PrincipalTest, About) {
    Criar();
    Acionar("Sobre1");
    EXPECT_EQ(desktop.mensagens,
              QStringList{"Talvane v1.0 - Servidor de Aplicação Para Impressão de Etiquetas"});
}

TEST_F(PrincipalTest, QuitEndsTheEventLoopOnlyAfterYes) {
    CriarEMostrar();
    for (const bool resposta : {false, true}) {
        desktop.resposta = resposta;
        // The action must fire inside exec's loop, so it is queued with zero delay; the window is
        // the timer's context object.
        QTimer::singleShot(0, janela.get(), [this] { Acionar("Sair1"); });
        // When the answer is No the loop goes on until this ends it.
        QTimer limite;
        limite.setSingleShot(true);
        QObject::connect(&limite, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        // After No the loop would run forever, so after 200 ms this timer exits with 7. Being
        // local, it is destroyed at the end of each pass and never fires in the next one.
        limite.start(200);
        // exec returns the code given to exit: 0 when "Sair" ends the loop after Yes, 7 when the
        // limit ends it after No.
        EXPECT_EQ(QApplication::exec(), resposta ? 0 : 7);
    }
    EXPECT_EQ(desktop.confirmacoes, QStringList(2, "Você deseja realmente fechar esta aplicação?"));
}

}  // namespace
