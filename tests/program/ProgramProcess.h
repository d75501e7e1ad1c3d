#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

// The real program, started as a desktop session or a service manager starts it, for the tests
// that drive it from outside.
namespace program_test {

using namespace std::chrono_literals;

inline constexpr std::uint16_t kProgramPort = 5201;  // the program's port field
// Generous: a Debug build with sanitizers starts and stops slowly. Only a hang runs out of it.
inline constexpr auto kPatience = 60s;

// A connection to a loopback port, or -1.
int Connect(std::uint16_t port);

// Where the program runs. As root, where network namespaces may be made, this process moves into
// a network of its own with only the loopback interface, so a copy of the program serving 5201 on
// the machine does not get in the way; port 3050 there is relayed to the machine's Firebird
// server. Elsewhere the program needs the machine's port 5201 free.
class Network {
  public:
    static Network& Get();
    bool Isolated() const { return isolated_; }

  private:
    Network();
    bool isolated_ = false;
};

// One copy of the program, started in a folder of its own (its settings and logs live beside the
// executable, CONFIG.ini too: TEMP is that folder) without a display. `environment` adds
// variables or, without a value, removes them.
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

// Why a test that starts the program cannot run here, or nothing when it can.
std::optional<std::string> WhyPortUnavailable();

// A request with user "user", password "852" and a JSON body, on a connection of its own;
// returns the whole answer, or "" when none came.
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
