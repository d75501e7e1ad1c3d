#pragma once

#include "app/Application.h"
#include "app/DialogService.h"

#include <QString>
#include <QStringList>

// Answers the windows' message boxes and keeps their texts; installed for one test.
class FakeDialogs : public app::DialogService {
  public:
    FakeDialogs() : previous_(app::InstallDialogService(this)) {}
    ~FakeDialogs() override { app::InstallDialogService(previous_); }
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    void ShowMessage(const QString& text) override { mensagens << text; }
    bool Confirm(const QString& text) override {
        confirmacoes << text;
        return resposta;
    }

    QStringList mensagens;
    QStringList confirmacoes;
    bool resposta = true;  // the answer to every confirmation

  private:
    app::DialogService* previous_;
};

// Counts the program restarts instead of restarting; installed for one test.
class FakeRestart {
  public:
    FakeRestart() {
        app::SetRestartAction([this] { ++vezes; });
    }
    ~FakeRestart() { app::SetRestartAction({}); }
    FakeRestart(const FakeRestart&) = delete;
    FakeRestart& operator=(const FakeRestart&) = delete;

    int vezes = 0;
};
