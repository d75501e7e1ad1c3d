#include "app/Screenshots.h"

#include "app/TfrmConfiguracoes.h"
#include "app/TfrmPrincipal.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace app {

void SalvarTelasAoIniciar(Desktop& desktop, TfrmPrincipal& principal, const QString& folder) {
    // Some time for the window manager and the fonts; the pictures are of the windows alone.
    QTimer::singleShot(800, &principal, [&desktop, &principal, folder] {
        const QDir pasta(folder);
        bool ok = principal.grab().save(pasta.filePath(QStringLiteral("principal.png")));
        TfrmConfiguracoes configuracoes(desktop, &principal);
        configuracoes.show();
        QCoreApplication::processEvents();
        ok = configuracoes.grab().save(pasta.filePath(QStringLiteral("configuracoes.png"))) && ok;
        if (!ok) {
            std::fputs("talvane: could not save the screenshots\n", stderr);
        }
        QCoreApplication::exit(ok ? 0 : 1);
    });
}

}  // namespace app
