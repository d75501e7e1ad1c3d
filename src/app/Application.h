#pragma once

#include <QApplication>

#include <functional>
#include <string>

namespace app {

// The program's application object. Every exception that escapes an event handler on the main
// thread ends here instead of ending the process: two kinds of fault leave the program in a
// state only a restart mends, every other one is swallowed.
class Application : public QApplication {
    Q_OBJECT

  public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // What becomes of an unhandled exception with this message: a message containing
    // "RLReport1" or "EOutOfResources" (case-sensitive) restarts the program, anything else is
    // dropped without a word.
    static void ApplicationEvents1Exception(const std::string& message);
};

// How the program restarts itself (the tray's "Reiniciar Serviço" and the exception handler):
// by default TFuncoes::ResetarApp with the executable's file name and full path.
using RestartAction = std::function<void()>;
// Replaces the restart (tests record it instead); an empty action brings the default back.
void SetRestartAction(RestartAction action);
void RestartProgram();

// Runs a handler body; an exception that escapes it goes to the application-level handler
// instead of unwinding through Qt's own frames.
template <typename Body>
void Guarded(Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        Application::ApplicationEvents1Exception(e.what());
    } catch (...) {
        Application::ApplicationEvents1Exception({});
    }
}

// Connects `signal` of `sender` to the handler `handler` of `receiver`, guarded as above.
template <typename Sender, typename Signal, typename Receiver>
void ConectarGuardado(Sender* sender, Signal signal, Receiver* receiver,
                      void (Receiver::*handler)()) {
    QObject::connect(sender, signal, receiver,
                     [receiver, handler] { Guarded([&] { (receiver->*handler)(); }); });
}

}  // namespace app
