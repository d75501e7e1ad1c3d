#pragma once

#include "app/Desktop.h"

#include <QString>
#include <QStringList>

#include <functional>

// A desktop with no one in front of it: it keeps the texts of the message boxes, answers every
// confirmation alike, counts the restarts instead of restarting, and has a notification area or
// not, as the test says.
class FakeDesktop : public app::Desktop {
  public:
    void ShowMessage(const QString& text) override { mensagens << text; }
    bool Confirm(const QString& text) override {
        confirmacoes << text;
        return resposta;
    }
    void Restart() override {
        ++reinicios;
        if (aoReiniciar) {
            aoReiniciar();
        }
    }
    bool TrayAvailable() override { return bandeja; }

    QStringList mensagens;
    QStringList confirmacoes;
    bool resposta = true;  // the answer to every confirmation
    int reinicios = 0;
    std::function<void()> aoReiniciar;  // runs at each restart (a restart that fails throws)
    bool bandeja = true;                // whether there is a notification area
};

// The desktop of the one application object of the window tests (main.cpp).
FakeDesktop& DesktopDoAplicativo();
