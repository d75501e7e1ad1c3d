#include "app/FormStyle.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace app {

QFont FormFont(int pixelSize) {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

void PrepararJanela(QWidget& window, const QString& caption, int width, int height) {
    window.setWindowTitle(caption);
    window.setWindowIcon(ProgramIcon());
    window.setFont(FormFont(13));
    window.setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    window.setFixedSize(width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(width / 2, height / 2));
    }
}

QIcon ProgramIcon() {
    QIcon icon(QStringLiteral(":/app/Talvane.svg"));
    if (icon.isNull() || icon.pixmap(32, 32).isNull()) {
        // Without Qt's SVG plug-in the drawing cannot be read; the style's computer icon
        // keeps the tray usable.
        return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    }
    return icon;
}

}  // namespace app
