// Starts and stops the Firebird server of a test run (the CTest fixture talvane_firebird):
//   test-run-firebird start FOLDER   starts it in FOLDER and writes its port to FOLDER/port
//   test-run-firebird stop FOLDER    ends it and removes FOLDER
// Where a server of our own cannot run (see PrivateFirebird::Possible) it starts nothing and the
// tests use the machine's server.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "support/TempDir.h"
#include "support/firebird/PrivateFirebird.h"

int main(int argc, char** argv) {
    const std::string command = argc == 3 ? argv[1] : "";
    if (command != "start" && command != "stop") {
        std::cerr << "usage: " << argv[0] << " start|stop FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    try {
        support::PrivateFirebird::StopDetached(folder);
        if (command == "start") {
            if (!support::PrivateFirebird::Possible()) {
                std::cout << "no Firebird server of the run's own here: the tests use the "
                             "machine's\n";
                return 0;
            }
            const auto port = support::PrivateFirebird::StartDetached(folder);
            support::WriteFile(folder / "port", std::to_string(port));
            std::cout << "Firebird server of the run on port " << port << " in " << folder.string()
                      << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
