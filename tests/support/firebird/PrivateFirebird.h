#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace support {

// A Firebird server of the test's own: its own port on 127.0.0.1, its own folder with its
// configuration, lock files and a copy of the machine's security database (so SYSDBA's password
// is the one scripts/firebird-up.sh set), so that a test may stop, freeze and restart it without
// touching the server the other tests use. Started in the network the process is in at the time.
// Needs the right to read the machine's security database (root).
class PrivateFirebird {
  public:
    // Starts it; throws std::runtime_error when it does not take logins within the tests'
    // patience.
    PrivateFirebird();
    // Stops it and removes its folder.
    ~PrivateFirebird();

    // A server for a whole test run in `folder` (made anew), left running after this process
    // ends; gives its port. StopDetached(folder) ends it and removes the folder.
    static std::uint16_t StartDetached(const std::filesystem::path& folder);
    static void StopDetached(const std::filesystem::path& folder);
    PrivateFirebird(const PrivateFirebird&) = delete;
    PrivateFirebird& operator=(const PrivateFirebird&) = delete;

    // Whether this machine lets a test run a server of its own (see above).
    static bool Possible();

    std::uint16_t Port() const { return port_; }
    // A new database in its folder made from db/schema.sql; gives its path on the server.
    std::string CreateDatabase();

    // Ends the server as a shutdown does, and waits for it to be gone.
    void Stop();
    // Starts it again on the same port with the same databases.
    void Start();
    // Freezes the server (SIGSTOP): connections stay open, nothing answers.
    void Freeze();
    void Thaw();

  private:
    explicit PrivateFirebird(const std::optional<std::filesystem::path>& detachedIn);

    std::optional<TempDir> dir_;
    std::filesystem::path root_;
    bool detached_ = false;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
    int databases_ = 0;
};

}  // namespace support
