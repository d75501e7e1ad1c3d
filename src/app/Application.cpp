#include "app/Application.h"

#include "app/Desktop.h"

#include <exception>

namespace app {

Application::Application(int& argc, char** argv, Desktop& desktop)
    : QApplication(argc, argv), desktop_(desktop) {
    setApplicationName(QStringLiteral("Talvane"));
    setApplicationVersion(QStringLiteral("1.0"));
    // The main window hides in the tray instead of closing, and message boxes are often the
    // only window on screen: only "Sair" ends the program.
    setQuitOnLastWindowClosed(false);
}

Application* Application::Current() {
    return qobject_cast<Application*>(QCoreApplication::instance());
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
        desktop_.Restart();
    } catch (...) {
        // The restart script could not be written; there is nothing better to do than go on.
    }
}

}  // namespace app
