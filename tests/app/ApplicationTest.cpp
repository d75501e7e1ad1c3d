/*
 * Checks the application-level exception handling. An exception thrown while a Qt event is
 * delivered, or inside app::Guarded, restarts the program through the desktop only when its
 * message contains "RLReport1" or "EOutOfResources", matched case-sensitively anywhere in the
 * text. Every other exception is swallowed, including one not derived from std::exception and a
 * restart that itself throws. No message box is ever shown.
 */
#include "FakeDesktop.h"
#include "app/Application.h"
#include "support/CaseName.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Throws from its event handler, as a faulty handler of a window would.
class Lancador : public QObject {
  public:
    // Stores the callable that `event` runs for every event it receives.
    explicit Lancador(std::function<void()> lancar) : lancar_(std::move(lancar)) {}
    bool event(QEvent*) override {
        lancar_();
        return true;
    }

  private:
    std::function<void()> lancar_;
};

struct Caso {
    const char* name;
    const char* mensagem;
    int reinicios;
};

// The application object's desktop, as new for every test.
class ExceptionHandler : public ::testing::Test {
  protected:
    // The desktop belongs to the single application object and is shared by every test, so it is
    // reset on both sides of each test to keep restart counts and callbacks from carrying over.
    void SetUp() override { desktop = FakeDesktop(); }
    void TearDown() override { desktop = FakeDesktop(); }

    // A reference to that shared desktop: the assignments in SetUp and TearDown replace its
    // contents, not the object the application uses.
    FakeDesktop& desktop = DesktopDoAplicativo();
};

class ExceptionHandlerTest : public ExceptionHandler, public ::testing::WithParamInterface<Caso> {};

TEST_P(ExceptionHandlerTest, RestartsOnlyForTheTwoPatternsAndSwallowsTheRest) {
    // GetParam is called inside the lambda, which is safe because the lambda runs during sendEvent
    // within the test body.
    Lancador lancador([] { throw std::runtime_error(GetParam().mensagem); });
    QEvent evento(QEvent::User);

    // Delivery is synchronous, so the exception is thrown and handled before this call returns. If
    // it escaped, the test would end with an uncaught exception instead of reaching the
    // expectations.
    QCoreApplication::sendEvent(&lancador, &evento);

    EXPECT_EQ(desktop.reinicios, GetParam().reinicios);
    // Neither a restart nor a swallowed error shows a message box.
    EXPECT_TRUE(desktop.mensagens.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Mensagens, ExceptionHandlerTest,
    ::testing::Values(
        Caso{"AccessViolationInRLReport1", "Access violation in module RLReport1.Print", 1},
        Caso{"EOutOfResources", "EOutOfResources: not enough storage", 1},
        Caso{"EOutOfResourcesInsideText", "Printer error (EOutOfResources) in RLReport1", 1},
        Caso{"LowerCaseRLReport1", "rlreport1 failed", 0},
        Caso{"LowerCaseEOutOfResources", "eoutofresources", 0},
        Caso{"OtherError", "Range check error", 0}, Caso{"EmptyMessage", "", 0}),
    support::CaseName());

TEST_F(ExceptionHandler, SwallowsWhatIsNotAStandardException) {
    // An int has no message to match, so it can never trigger a restart.
    Lancador lancador([] { throw 42; });
    QEvent evento(QEvent::User);

    QCoreApplication::sendEvent(&lancador, &evento);

    EXPECT_EQ(desktop.reinicios, 0);
}

TEST_F(ExceptionHandler, AFailingRestartIsSwallowedToo) {
    // The restart is still attempted once, which the count shows, and its own exception must not
    // leave the handler.
    desktop.aoReiniciar = [] { throw std::runtime_error("reset.sh: permission denied"); };
    Lancador lancador([] { throw std::runtime_error("EOutOfResources"); });
    QEvent evento(QEvent::User);

    EXPECT_NO_THROW(QCoreApplication::sendEvent(&lancador, &evento));
    EXPECT_EQ(desktop.reinicios, 1);
}

// What escapes a handler of a window reaches the same application-level handler.
TEST_F(ExceptionHandler, GuardedHandlersGoToTheApplication) {
    // Only the first message contains "RLReport1", so the two calls together give exactly one
    // restart.
    app::Guarded([] { throw std::runtime_error("RLReport1: out of paper"); });
    app::Guarded([] { throw std::runtime_error("other"); });
    EXPECT_EQ(desktop.reinicios, 1);
}

}  // namespace
