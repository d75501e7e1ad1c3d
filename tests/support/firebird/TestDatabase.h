#pragma once

#include <string>

namespace support {

enum class Schema { Full, Empty };

// A throw-away database on the local Firebird server (port 3050, SYSDBA "lanternfy"), made
// from db/schema.sql (or left without tables and procedures) and dropped at the end.
class TestDatabase {
  public:
    explicit TestDatabase(Schema schema);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // Path of the database file on the server.
    const std::string& Path() const { return path_; }
    // Registers "CONEXAO_SERVIDOR_DMVC" pointing at this database.
    void UseForServices() const;

  private:
    std::string path_;
};

// Registers "CONEXAO_SERVIDOR_DMVC" with the given server, port, database and password.
void DefineConnection(const std::string& server, const std::string& port,
                      const std::string& database, const std::string& password);

// A local TCP port that nothing listens on.
std::string ClosedPort();

}  // namespace support
