// One application object for every test of the windows, on Qt's offscreen platform.

#include "FakeDesktop.h"
#include "app/Application.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

FakeDesktop& DesktopDoAplicativo() {
    static FakeDesktop desktop;
    return desktop;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    support::EnvGuard platform("QT_QPA_PLATFORM", "offscreen");
    // Nothing the windows write (CONFIG.ini, the autostart entry, the log) may reach the user's
    // files or the folder of the test programs.
    support::TempDir home;
    support::EnvGuard temp("TEMP", home.Folder());
    support::EnvGuard folder("TALVANE_FOLDER", home.Folder());
    support::EnvGuard config("XDG_CONFIG_HOME", home.File("config"));
    app::Application application(argc, argv, DesktopDoAplicativo());
    return RUN_ALL_TESTS();
}
