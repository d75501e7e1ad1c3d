// Calls to a database server that stops answering: on a Firebird server of the test's own,
// frozen with SIGSTOP while the services use it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "store/ConnectionDefinition.h"
#include "store/ConnectionDefinitions.h"
#include "store/ConnectionPool.h"
#include "store/EFDDBEngineException.h"
#include "store/TClientesService.h"
#include "support/Eventually.h"
#include "support/firebird/PrivateFirebird.h"
#include "support/firebird/TestDatabase.h"

namespace {

using namespace std::chrono_literals;

class CallDeadlineTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!support::PrivateFirebird::Possible()) {
            GTEST_SKIP() << "a Firebird server of the test's own needs root";
        }
        server_ = std::make_unique<support::PrivateFirebird>();
        store::PoolOptions pool;
        pool.callTimeout = 2s;
        support::DefineConnection("127.0.0.1", std::to_string(server_->Port()),
                                  server_->CreateDatabase(), "lanternfy", pool);
    }
    void TearDown() override {
        if (server_) {
            server_->Thaw();
        }
        store::ConnectionDefinitions::Remove(store::kConnectionDefName);
    }
    static std::shared_ptr<store::ConnectionPool> Pool() {
        return store::ConnectionDefinitions::Pool(store::kConnectionDefName);
    }

    std::unique_ptr<support::PrivateFirebird> server_;
};

// The error of a call that got no answer in time.
std::string Refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const EFDDBEngineException& e) {
        return e.what();
    }
    return "no error";
}

const std::string kNoAnswer = "O banco de dados não respondeu em 2 s: a operação foi cancelada.";

TEST_F(CallDeadlineTest, CallsToAFrozenServerAreCancelledAndServeAgainOnceItAnswers) {
    ASSERT_TRUE(TClientesService::GetClientes().empty());
    ASSERT_EQ(Pool()->OpenCount(), 1u);

    server_->Freeze();
    // A statement on a pooled connection: cancelled, its connection dropped.
    EXPECT_EQ(Refusal([] { TClientesService::GetClientes(); }), kNoAnswer);
    EXPECT_EQ(Pool()->IdleCount(), 0u);
    // A new connection: the login gets no answer either.
    EXPECT_EQ(Refusal([] { TClientesService::GetCliente("1"); }), kNoAnswer);
    // The writes report their failure instead of hanging.
    TCliente cliente;
    cliente.Nome = "Durante o congelamento";
    EXPECT_FALSE(TClientesService::Post(cliente));

    server_->Thaw();
    // The server first works off what waited meanwhile; a busy machine may take a while.
    cliente.Nome = "Depois";
    EXPECT_TRUE(support::Eventually([&] { return TClientesService::Post(cliente); }));
    const auto clientes = TClientesService::GetClientes();
    ASSERT_EQ(clientes.size(), 1u);
    EXPECT_EQ(clientes.front()->Nome, "Depois");
}

}  // namespace
