#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/Eventually.h"
#include "support/TempDir.h"

// The real program, started as a desktop session or a service manager starts it, for the tests
// that drive it from outside.
namespace program_test {

using namespace std::chrono_literals;
using support::kPatience;

// The port the programs of this test process serve (TALVANE_PORT): one that was free on the
// machine, below the range the system hands out for outgoing connections, so that tests run side
// by side. 0 when none was found.
std::uint16_t ProgramPort();

// A connection to a loopback port, or -1.
int Connect(std::uint16_t port);

// Where the program runs. As root, where network namespaces may be made, this process moves into
// a network of its own with only the loopback interface, so that nothing on the machine gets in
// the way; port 3050 there is relayed to the machine's Firebird server. Elsewhere the program
// serves a free port of the machine.
class Network {
  public:
    static Network& Get();
    bool Isolated() const { return isolated_; }

  private:
    Network();
    bool isolated_ = false;
};

// One copy of the program, started in a folder of its own (its settings and logs live beside the
// executable, CONFIG.ini too: TEMP is that folder) without a display, serving ProgramPort().
// `environment` adds variables or, without a value, removes them.
class Program {
  public:
    using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

    // `firebird` are more lines of section FIREBIRD of its Korvel.ini ("Database=...\r\n"),
    // `sections` more sections after it ("[TEF]\r\nPATH=...\r\n"). A program ended before
    // may have left its executable in `dir`: it is replaced.
    explicit Program(const support::TempDir& dir, const Environment& environment = {},
                     const std::string& firebird = {}, const std::string& sections = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits until the port accepts connections; false when the program ended before.
    bool WaitForPort();
    // Waits for the program to end by itself; false when it is still running after the wait.
    bool WaitForEnd();

    pid_t Pid() const { return pid_; }
    int Status() const { return status_.value_or(-1); }
    std::string Output() const;

  private:
    bool Ended();

    pid_t pid_ = -1;
    std::string output_;
    std::optional<int> status_;
};

// Why a test that starts the program cannot run here, or nothing when it can. Called before
// anything else: it moves the process into its network (see Network).
std::optional<std::string> WhyPortUnavailable();

// A request to ProgramPort() with the good credentials and a JSON body, on a connection of its
// own; returns the whole answer, or "" when none came.
std::string Call(const std::string& method, const std::string& target,
                 const std::string& body = {});

// A throw-away client records database on the machine's Firebird server (reached through the
// relay when the test has a network of its own), made from db/schema.sql with isql-fb.
class ProgramDatabase {
  public:
    ProgramDatabase();
    ~ProgramDatabase();
    ProgramDatabase(const ProgramDatabase&) = delete;
    ProgramDatabase& operator=(const ProgramDatabase&) = delete;

    bool Created() const { return created_; }
    // The line of Korvel.ini that points the program at it.
    std::string KorvelLine() const { return "Database=" + path_ + "\r\n"; }
    // The rows of clifor whose name begins with `prefix`; -1 when the query failed.
    long CountNamesStartingWith(const std::string& prefix) const;

  private:
    std::string Service() const { return "127.0.0.1/3050:" + path_; }
    std::string Login() const;

    std::string path_;
    bool created_ = false;
};

}  // namespace program_test
