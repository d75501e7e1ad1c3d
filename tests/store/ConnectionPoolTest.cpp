#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "store/Connection.h"
#include "store/ConnectionDefinition.h"
#include "store/ConnectionPool.h"
#include "store/EClienteNaoEncontrado.h"
#include "store/TClientesService.h"
#include "support/Eventually.h"
#include "support/TcpRelay.h"
#include "support/firebird/TestDatabase.h"

namespace {

using namespace std::chrono_literals;
using support::Schema;
using support::TestDatabase;

// The services' connections to a fresh database, pooled as each test says, and a connection of
// another definition to the same database that watches and ends them from the server's side.
class ConnectionPoolTest : public testing::Test {
  protected:
    void SetUp() override {
        support::DefineConnection("localhost", support::FirebirdPort(), database_.Path(),
                                  "lanternfy", {}, kObserver);
    }
    void TearDown() override { store::ConnectionDefinitions::Remove(kObserver); }

    void Use(const store::PoolOptions& options = {}) { database_.UseForServices(options); }
    static std::shared_ptr<store::ConnectionPool> Pool() {
        return store::ConnectionDefinitions::Pool(store::kConnectionDefName);
    }

    // The server's number for the attachment behind `connection`.
    static std::string Attachment(store::Connection& connection) {
        return connection.ExecSQLScalar("select current_connection from rdb$database").value();
    }
    // How many attachments the services hold to the database, as the server counts them.
    std::string ServerSideAttachments() {
        return observer_
            .ExecSQLScalar(
                "select count(*) from mon$attachments "
                "where mon$attachment_id <> current_connection "
                "and mon$remote_protocol is not null")
            .value();
    }
    // Ends an attachment from the server's side, as a server restart or an administrator does.
    void EndOnTheServer(const std::string& attachment) {
        observer_.ExecSQL("delete from mon$attachments where mon$attachment_id = " + attachment);
    }

    static constexpr const char* kObserver = "OBSERVER";
    TestDatabase database_{Schema::Full};
    store::Connection observer_{kObserver};
};

TEST_F(ConnectionPoolTest, OneServerConnectionServesCallAfterCall) {
    Use();
    std::string first;
    {
        const auto con = TServiceBase::GetConnection();
        EXPECT_FALSE(con->Connected());
        first = Attachment(*con);
    }
    EXPECT_TRUE(TClientesService::Post(TCliente{"", "Ana", "", ""}));
    EXPECT_EQ(TClientesService::GetClientes().size(), 1u);
    EXPECT_EQ(Attachment(*TServiceBase::GetConnection()), first);
    EXPECT_EQ(Pool()->OpenCount(), 1u);
    EXPECT_EQ(ServerSideAttachments(), "1");
}

// Errors that leave the connection sound give it back, and it serves the next call.
TEST_F(ConnectionPoolTest, GivenBackAfterEveryKindOfFailure) {
    Use();
    const std::string attachment = Attachment(*TServiceBase::GetConnection());

    EXPECT_THROW(TClientesService::GetCliente("999999"), EClienteNaoEncontrado);
    EXPECT_THROW(TClientesService::GetCliente("abc"), EFDDBEngineException);  // conversion
    EXPECT_FALSE(TClientesService::Delete(""));
    EXPECT_THROW(TServiceBase::GetConnection()->Query("select nada from lugar_nenhum"),
                 EFDDBEngineException);

    EXPECT_EQ(Pool()->OpenCount(), 1u);
    EXPECT_EQ(Pool()->IdleCount(), 1u);
    EXPECT_EQ(Attachment(*TServiceBase::GetConnection()), attachment);
}

TEST_F(ConnectionPoolTest, AtMostTheLimitOpenAndABoundedWaitForOne) {
    Use({.maxConnections = 2, .waitTimeout = 300ms});
    store::Connection a(store::kConnectionDefName);
    store::Connection b(store::kConnectionDefName);
    a.Open();
    b.Open();

    store::Connection c(store::kConnectionDefName);
    const auto started = std::chrono::steady_clock::now();
    try {
        c.Open();
        FAIL() << "a third connection opened beyond the limit of two";
    } catch (const EFDDBEngineException& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Nenhuma conexão com o banco de dados ficou livre em 300 ms (2 em uso).");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_FALSE(TClientesService::Post(TCliente{"", "Sem vez", "", ""}));
    EXPECT_EQ(ServerSideAttachments(), "2");
}

// One given back while another caller waits goes to that caller, not to a new connection.
TEST_F(ConnectionPoolTest, AConnectionGivenBackGoesToTheCallerWaiting) {
    Use({.maxConnections = 2, .waitTimeout = support::kPatience});
    store::Connection a(store::kConnectionDefName);
    store::Connection b(store::kConnectionDefName);
    a.Open();
    b.Open();
    const std::string attachment = Attachment(a);

    std::thread giver([&] {
        // Only once the caller waits: given back earlier, it would simply find it idle.
        EXPECT_TRUE(support::Eventually([] { return Pool()->WaitingCount() == 1; }));
        a.Close();
    });
    store::Connection c(store::kConnectionDefName);
    EXPECT_NO_THROW(c.Open());
    giver.join();
    EXPECT_EQ(Attachment(c), attachment);
    EXPECT_EQ(Pool()->OpenCount(), 2u);
}

TEST_F(ConnectionPoolTest, AConnectionLostInUseIsDroppedNotGivenBack) {
    Use();
    {
        store::Connection con(store::kConnectionDefName);
        EndOnTheServer(Attachment(con));
        EXPECT_THROW(con.Query("select registro from clifor"), EFDDBEngineException);
    }
    EXPECT_EQ(Pool()->OpenCount(), 0u);
    EXPECT_EQ(TClientesService::GetClientes().size(), 0u);  // on a new connection
    EXPECT_EQ(Pool()->OpenCount(), 1u);
}

// A connection that waited in the pool while the server ended it is noticed before it is
// handed out: the caller gets a new one and does not see the loss.
TEST_F(ConnectionPoolTest, AConnectionLostWhileIdleIsReplacedUnseen) {
    Use({.checkAfterIdle = 0ms});
    const std::string lost = Attachment(*TServiceBase::GetConnection());
    EndOnTheServer(lost);
    std::this_thread::sleep_for(10ms);

    const auto con = TServiceBase::GetConnection();
    EXPECT_NE(Attachment(*con), lost);
    EXPECT_EQ(Pool()->OpenCount(), 1u);
}

// The network to the server fails while one connection is in use and another waits in the pool:
// the statement fails, both are dropped (never given back, and never detached over the dead
// network, which would end the process), and the calls that follow fail cleanly.
TEST_F(ConnectionPoolTest, ConnectionsWhoseServerWentAwayAreDropped) {
    support::TcpRelay relay(static_cast<std::uint16_t>(std::stoi(support::FirebirdPort())));
    support::DefineConnection("127.0.0.1", std::to_string(relay.Port()), database_.Path(),
                              "lanternfy", {.checkAfterIdle = 0ms});
    store::Connection inUse(store::kConnectionDefName);
    inUse.Open();
    TServiceBase::GetConnection()->Open();  // a second one, given back idle
    ASSERT_EQ(Pool()->OpenCount(), 2u);

    relay.Cut();
    EXPECT_THROW(inUse.Query("select registro from clifor"), EFDDBEngineException);
    inUse.Close();
    EXPECT_EQ(Pool()->OpenCount(), 1u);
    EXPECT_THROW(TClientesService::GetClientes(), EFDDBEngineException);
    EXPECT_FALSE(TClientesService::Post(TCliente{"", "Ana", "", ""}));
    EXPECT_EQ(Pool()->OpenCount(), 0u);
}

TEST_F(ConnectionPoolTest, IdleConnectionsCloseAfterTheirTimeout) {
    Use({.idleTimeout = 50ms});
    const std::string first = Attachment(*TServiceBase::GetConnection());
    std::this_thread::sleep_for(100ms);
    EXPECT_NE(Attachment(*TServiceBase::GetConnection()), first);
    EXPECT_EQ(ServerSideAttachments(), "1");
}

// Removing the definition (a new one, the program's end) closes the idle connections at once and
// the ones in use when they come back.
TEST_F(ConnectionPoolTest, ShutDownInOrder) {
    Use();
    store::Connection busy(store::kConnectionDefName);
    busy.Open();
    TServiceBase::GetConnection()->Open();  // a second one, given back idle
    const auto pool = Pool();
    ASSERT_EQ(pool->OpenCount(), 2u);

    store::ConnectionDefinitions::Remove(store::kConnectionDefName);
    EXPECT_EQ(pool->OpenCount(), 1u);
    EXPECT_EQ(ServerSideAttachments(), "1");

    busy.Close();
    EXPECT_EQ(pool->OpenCount(), 0u);
    EXPECT_EQ(ServerSideAttachments(), "0");
}

}  // namespace
