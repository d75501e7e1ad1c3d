// One application object (the page is drawn with Qt's fonts; the preview is a window) and one
// CUPS scheduler of the tests' own, which every CUPS call of this process reaches.

#include "support/EnvGuard.h"
#include "support/TempDir.h"
#include "support/printing/PrivateCups.h"

#include "LabelFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <list>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    support::EnvGuard platform("QT_QPA_PLATFORM", "offscreen");
    support::TempDir home;
    support::EnvGuard homeGuard("HOME", home.Folder());
    support::EnvGuard temp("TEMP", home.Folder());
    support::PrivateCups cups;
    std::list<support::EnvGuard> environment;
    for (const auto& [name, value] : cups.Environment()) {
        environment.emplace_back(name, value);
    }
    cups.AddCaptureQueue("Etiquetas");
    cups.AddCaptureQueue("Outra_Fila");
    cups.AddCaptureQueue("Recusa");
    cups.Reject("Recusa");
    cups.SetDefault("Etiquetas");
    label_test::Cups = &cups;
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
