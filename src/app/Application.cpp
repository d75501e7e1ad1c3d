#include "app/Application.h"

#include "core/TFuncoes.h"
#include "platform/Paths.h"

#include <exception>

namespace app {

namespace {

RestartAction& CurrentRestart() {
    static RestartAction action;
    return action;
}

}  // namespace

void SetRestartAction(RestartAction action) {
    CurrentRestart() = std::move(action);
}

void RestartProgram() {
    if (CurrentRestart()) {
        CurrentRestart()();
        return;
    }
    TFuncoes::ResetarApp(platform::ExecutableName(), platform::ExecutablePath());
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Talvane"));
    setApplicationVersion(QStringLiteral("1.0"));
    // The main window hides in the tray instead of closing, and message boxes are often the
    // only window on screen: only "Sair" ends the program.
    setQuitOnLastWindowClosed(false);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ApplicationEvents1Exception(e.what());
    } catch (...) {
        ApplicationEvents1Exception({});
    }
    return false;
}

void Application::ApplicationEvents1Exception(const std::string& message) {
    if (message.find("RLReport1") == std::string::npos &&
        message.find("EOutOfResources") == std::string::npos) {
        return;
    }
    try {
        RestartProgram();
    } catch (...) {
        // The restart script could not be written; there is nothing better to do than go on.
    }
}

}  // namespace app
