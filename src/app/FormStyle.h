#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QWidget>

#include <utility>

namespace app {

// Tahoma at the given pixel size; where Tahoma is not installed the desktop's sans-serif
// takes its place.
QFont FormFont(int pixelSize);

// What every window of the program shares: its caption, the program's icon, Tahoma 13 px,
// a tool-window frame with only a close button, a fixed client size, centred on the screen.
void PrepararJanela(QWidget& window, const QString& caption, int width, int height);

// Creates a component of `owner` with its name and place; `args` go before the owner.
template <typename W, typename... Args>
W* NovoComponente(QWidget* owner, const char* name, const QRect& place, Args&&... args) {
    auto* component = new W(std::forward<Args>(args)..., owner);
    component->setObjectName(QLatin1String(name));
    component->setGeometry(place);
    return component;
}

// The program's own icon (tray and windows).
QIcon ProgramIcon();

}  // namespace app
