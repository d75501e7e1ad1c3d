#pragma once

#include <QApplication>

#include <string>

namespace app {

class Desktop;

// The program's application object. Every exception that escapes an event handler on the main
// thread ends here instead of ending the process: two kinds of fault leave the program in a
// state only a restart mends, every other one is swallowed.
class Application : public QApplication {
    Q_OBJECT

  public:
    // Restarts go through `desktop`, which outlives the application object.
    Application(int& argc, char** argv, Desktop& desktop);

    // The application object of this process, or null before it exists (or when it is not
    // one of ours).
    static Application* Current();

    bool notify(QObject* receiver, QEvent* event) override;

    // What becomes of an unhandled exception with this message: a message containing
    // "RLReport1" or "EOutOfResources" (case-sensitive) restarts the program, anything else is
    // dropped without a word.
    void ApplicationEvents1Exception(const std::string& message);

  private:
    Desktop& desktop_;
};

// Runs a handler body; an exception that escapes it goes to the application-level handler
// instead of unwinding through Qt's own frames.
template <typename Body>
void Guarded(Body&& body) {
    std::string message;
    try {
        body();
        return;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    if (Application* application = Application::Current()) {
        application->ApplicationEvents1Exception(message);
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
