#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/Paths.h"
#include "store/Connection.h"
#include "store/ConnectionDefinition.h"
#include "store/ConnectionDefinitions.h"
#include "store/ConnectionPool.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"
#include "support/firebird/TestDatabase.h"

namespace {

// What the server sees of a connection made on the definition CreatePoolConnection registers,
// with and without a FIREBIRD section in the Korvel.ini of the program's folder (TALVANE_FOLDER:
// one of the case's own).
class CreatePoolConnectionTest : public testing::Test {
  protected:
    void SetUp() override { std::filesystem::remove(korvelIni_); }
    void TearDown() override {
        std::filesystem::remove(korvelIni_);
        store::ConnectionDefinitions::Remove(store::kConnectionDefName);
    }

    // Protocol, user, character set number and database file of the connection.
    static std::string Seen() {
        store::Connection con(store::kConnectionDefName);
        const store::Row row =
            con.Query(
                   "select mon$remote_protocol, trim(mon$user), mon$character_set_id, "
                   "rdb$get_context('SYSTEM', 'DB_NAME') from mon$attachments "
                   "where mon$attachment_id = current_connection")
                .at(0);
        return row.at(0) + " " + row.at(1) + " " + row.at(2) + " " + row.at(3);
    }

    support::TempDir dir_;
    support::EnvGuard folder_{"TALVANE_FOLDER", dir_.path().string()};
    const std::string korvelIni_ = platform::ExecutableFolder() + "Korvel.ini";
};

// The built-in values: TCP to this machine's server, user sysdba, Windows-1252, the database
// F:\MARELO.FDB (an alias scripts/firebird-up.sh registers on the server).
TEST_F(CreatePoolConnectionTest, BuiltInValuesReachTheProgramsDatabase) {
    CreatePoolConnection();
    const std::string seen = Seen();
    EXPECT_TRUE(seen.starts_with("TCPv")) << seen;
    EXPECT_NE(seen.find(" SYSDBA 53 "), std::string::npos) << seen;  // 53: WIN1252
    EXPECT_TRUE(seen.ends_with("/marelo.fdb")) << seen;
}

TEST_F(CreatePoolConnectionTest, KorvelIniOverridesWhatItNames) {
    support::TestDatabase database(support::Schema::Empty);
    support::WriteFile(korvelIni_, "[TEF]\r\nPATH=C:\\TEF_DIAL\r\n[FIREBIRD]\r\nServer=\r\nPort=" +
                                       support::FirebirdPort() + "\r\nDatabase=" + database.Path() +
                                       "\r\n");
    CreatePoolConnection();
    const std::string seen = Seen();
    EXPECT_TRUE(seen.starts_with("TCPv")) << "an empty Server keeps localhost: " << seen;
    EXPECT_TRUE(seen.ends_with(" SYSDBA 53 " + database.Path())) << seen;
}

// The time a database call may take, in milliseconds; what is not a positive number keeps 30 s.
TEST_F(CreatePoolConnectionTest, CmdExecTimeoutSetsTheTimeACallMayTake) {
    const struct {
        const char* value;
        std::chrono::milliseconds limit;
    } cases[] = {{"2500", std::chrono::milliseconds(2500)},
                 {"", std::chrono::seconds(30)},
                 {"abc", std::chrono::seconds(30)},
                 {"-5", std::chrono::seconds(30)}};
    for (const auto& c : cases) {
        support::WriteFile(korvelIni_,
                           std::string("[FIREBIRD]\r\nCmdExecTimeout=") + c.value + "\r\n");
        CreatePoolConnection();
        const auto pool = store::ConnectionDefinitions::Pool(store::kConnectionDefName);
        ASSERT_TRUE(pool);
        EXPECT_EQ(pool->Definition().Pool.callTimeout, c.limit) << c.value;
    }
}

}  // namespace
