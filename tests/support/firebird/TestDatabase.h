#pragma once

#include <string>

#include "store/ConnectionDefinitions.h"

namespace support {

enum class Schema { Full, Empty };

// The port of the Firebird server the throw-away databases are made on: the server of the test
// run when the environment names one (TALVANE_TEST_FIREBIRD, the folder of the CTest fixture
// talvane_firebird), otherwise the machine's (3050). SYSDBA's password is "lanternfy" on both.
std::string FirebirdPort();

// A throw-away database on the Firebird server at FirebirdPort(), made
// from db/schema.sql (or left without tables and procedures) and dropped at the end, after the
// connections the services keep open to it are closed.
class TestDatabase {
  public:
    explicit TestDatabase(Schema schema);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // Path of the database file on the server.
    const std::string& Path() const { return path_; }
    // Registers "CONEXAO_SERVIDOR_DMVC" pointing at this database, its connections pooled with
    // `pool`.
    void UseForServices(const store::PoolOptions& pool = {}) const;

  private:
    std::string path_;
};

// Registers the connection definition `name` ("CONEXAO_SERVIDOR_DMVC" unless told otherwise)
// with the given server, port, database and password.
void DefineConnection(const std::string& server, const std::string& port,
                      const std::string& database, const std::string& password,
                      const store::PoolOptions& pool = {},
                      const std::string& name = "CONEXAO_SERVIDOR_DMVC");

// A local TCP port that nothing listens on.
std::string ClosedPort();

}  // namespace support
