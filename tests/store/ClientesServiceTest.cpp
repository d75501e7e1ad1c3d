/*
 * Runs the client service against a real Firebird database: listing, reading one record, posting,
 * updating, deleting, and the per-table numbering that posting relies on. The fixture gives each
 * test a fresh full-schema database and points the request log at a temporary folder. Log flushes
 * that log before reading it, so assertions see every entry written so far. The later suites use a
 * schema without the numbering procedure, and connection definitions that cannot reach or log into
 * the server. They check that writes answer false, reads throw, and the cause lands in the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/RequestLog.h"
#include "store/EClienteNaoEncontrado.h"
#include "store/TClientesService.h"
#include "support/TempDir.h"
#include "support/firebird/TestDatabase.h"

namespace {

using support::Schema;
using support::TestDatabase;

// Registro is left empty because Post obtains the number itself. Cgc and ie default to empty.
TCliente Cliente(std::string nome, std::string cgc = "", std::string ie = "") {
    return TCliente{"", std::move(nome), std::move(cgc), std::move(ie)};
}

// Each test gets a fresh database through the real server, and a request log of its own.
class ClientesServiceTest : public testing::Test {
  protected:
    void SetUp() override {
        database_.UseForServices();
        // TearDown sets the folder back to an empty path, undoing this for the tests that follow.
        core::RequestLog::SetFolderForTesting(logs_.Folder());
    }
    void TearDown() override { core::RequestLog::SetFolderForTesting(""); }

    std::string Log() {
        // Flush first so that entries still held back are in the file before it is read.
        core::RequestLog::Flush();
        return support::ReadFile(logs_.File(core::RequestLog::kFileName));
    }

    // Built before SetUp runs, so each test has its own database with the full schema.
    TestDatabase database_{Schema::Full};
    support::TempDir logs_;
};

TEST_F(ClientesServiceTest, EmptyTableGivesEmptyListAndLogsZero) {
    EXPECT_TRUE(TClientesService::GetClientes().empty());
    // Listing also writes its item count to the request log.
    EXPECT_NE(Log().find("ITENS NA LISTA: 0"), std::string::npos);
}

TEST_F(ClientesServiceTest, ListIsNormalizedAndOrderedButOneClientReadsAsStored) {
    ASSERT_TRUE(TClientesService::Post(Cliente("José d'Ávila", "123.456/0001-99", "ISENTO")));
    ASSERT_TRUE(TClientesService::Post(Cliente("Ana", "", "")));

    const auto clientes = TClientesService::GetClientes();
    ASSERT_EQ(clientes.size(), 2u);
    EXPECT_EQ(clientes[0]->Nome, "Ana");
    // The list is normalized: accents, the apostrophe and the CGC's punctuation are stripped.
    EXPECT_EQ(clientes[1]->Nome, "Jose dAvila");
    EXPECT_EQ(clientes[1]->Cgc, "123456000199");
    const std::string log = Log();
    // The log, by contrast, keeps the name as it was stored.
    EXPECT_NE(log.find("José d'Ávila"), std::string::npos) << "the log has the name as stored";
    EXPECT_NE(log.find("ITENS NA LISTA: 2"), std::string::npos);

    // Reading one client by its Registro returns every field exactly as posted, unlike the list.
    const auto jose = TClientesService::GetCliente(clientes[1]->Registro);
    EXPECT_EQ(jose->Registro, clientes[1]->Registro);
    EXPECT_EQ(jose->Nome, "José d'Ávila");
    EXPECT_EQ(jose->Cgc, "123.456/0001-99");
    EXPECT_EQ(jose->Ie, "ISENTO");
}

// Each value goes into all three fields. Reading it back unchanged shows the quotes, separators
// and comment markers were kept as data and never run as SQL.
TEST_F(ClientesServiceTest, HostileTextIsStoredAndReadBackLiterally) {
    // At most 20 characters each: the size of the shortest column.
    const std::string values[] = {
        "O'Brien",      "';delete from x;--", "x' or '1'='1",
        "/* c */ -- d", "a:b ?p \"q\" \\ z",  "''''",
        "Zoë €uro Œ",  // all of these exist in Windows-1252
    };
    for (const std::string& value : values) {
        ASSERT_TRUE(TClientesService::Post(Cliente(value, value, value))) << value;
    }
    const auto clientes = TClientesService::GetClientes();
    ASSERT_EQ(clientes.size(), std::size(values));
    // The list normalizes, so the comparison reads each record through GetCliente. Each stored
    // name must be one of the inputs, and its cgc and ie must equal it.
    for (const auto& listed : clientes) {
        const auto stored = TClientesService::GetCliente(listed->Registro);
        EXPECT_NE(std::find(std::begin(values), std::end(values), stored->Nome), std::end(values))
            << stored->Nome;
        EXPECT_EQ(stored->Cgc, stored->Nome);
        EXPECT_EQ(stored->Ie, stored->Nome);
    }
}

TEST_F(ClientesServiceTest, CharactersOutsideWindows1252BecomeQuestionMarks) {
    // The text is stored as Windows-1252. The two CJK characters become two question marks and the
    // emoji becomes one.
    ASSERT_TRUE(TClientesService::Post(Cliente("Zoë 日本 😀", "", "")));
    const auto clientes = TClientesService::GetClientes();
    ASSERT_EQ(clientes.size(), 1u);
    EXPECT_EQ(TClientesService::GetCliente(clientes[0]->Registro)->Nome, "Zoë ?? ?");
}

TEST_F(ClientesServiceTest, GetClienteTrimsItsKeyAndRefusesMissingOrBadNumbers) {
    ASSERT_TRUE(TClientesService::Post(Cliente("Maria")));
    const std::string registro = TClientesService::GetClientes().at(0)->Registro;

    // Spaces around the key are trimmed before the lookup.
    EXPECT_EQ(TClientesService::GetCliente("  " + registro + " ")->Nome, "Maria");
    try {
        // A well-formed number with no row raises EClienteNaoEncontrado. A key that is not a
        // number instead fails in the database with a conversion error.
        TClientesService::GetCliente("999999");
        FAIL() << "a missing number was found";
    } catch (const EClienteNaoEncontrado& error) {
        EXPECT_STREQ(error.what(), "Cliente nao encontrado.");
    }
    try {
        TClientesService::GetCliente("abc");
        FAIL() << "a key that is not a number was accepted";
    } catch (const EFDDBEngineException& error) {
        EXPECT_NE(std::string(error.what()).find("conversion error"), std::string::npos)
            << error.what();
    }
}

TEST_F(ClientesServiceTest, UpdateAndDeleteReportWhetherTheStatementRan) {
    ASSERT_TRUE(TClientesService::Post(Cliente("Antigo", "1", "2")));
    const std::string registro = TClientesService::GetClientes().at(0)->Registro;

    // The apostrophe in the new name must be stored as written.
    EXPECT_TRUE(TClientesService::Update(TCliente{registro, "Novo'", "3", "4"}));
    const auto updated = TClientesService::GetCliente(registro);
    EXPECT_EQ(updated->Nome, "Novo'");
    EXPECT_EQ(updated->Cgc, "3");
    EXPECT_EQ(updated->Ie, "4");

    // A number with no row still counts as success: true means the statement ran, not that a row
    // changed.
    EXPECT_TRUE(TClientesService::Update(TCliente{"999999", "X", "", ""}));
    EXPECT_TRUE(TClientesService::Delete("999999"));
    // Firebird cannot compare '' with the integer key: the statement fails.
    EXPECT_FALSE(TClientesService::Delete(""));
    // Non-numeric keys fail the same way, and none of these calls touched the one real row.
    EXPECT_FALSE(TClientesService::Update(TCliente{"abc", "X", "", ""}));
    EXPECT_FALSE(TClientesService::Delete("abc"));
    EXPECT_EQ(TClientesService::GetClientes().size(), 1u);

    EXPECT_TRUE(TClientesService::Delete(registro));
    EXPECT_TRUE(TClientesService::GetClientes().empty());
}

TEST_F(ClientesServiceTest, GetIdCountsPerTable) {
    // The connection handed out stays unconnected until its first statement, here the first GetId.
    const auto con = TServiceBase::GetConnection();
    EXPECT_FALSE(con->Connected()) << "a new connection connects on first use";
    // Each call advances the counter of the named table. A different table, even one whose name
    // holds a quote, starts its own count at 1.
    EXPECT_EQ(TServiceBase::GetId(*con, "CLIFOR"), 1);
    EXPECT_EQ(TServiceBase::GetId(*con, "CLIFOR"), 2);
    EXPECT_EQ(TServiceBase::GetId(*con, "O'THER"), 1);
    EXPECT_TRUE(con->Connected());
}

TEST_F(ClientesServiceTest, SimultaneousPostsGetDistinctNumbers) {
    // 200 threads meet at the latch so that their Posts start together and compete for numbers.
    constexpr int kClients = 200;
    std::latch start(kClients);
    // char rather than bool, so each thread writes its own element instead of sharing the packed
    // bits of vector<bool>.
    std::vector<char> posted(kClients, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            posted[i] = TClientesService::Post(Cliente("Cliente " + std::to_string(i)));
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Every post must succeed, and the listing must show 200 distinct numbers and names. So no two
    // posts got the same number and none was lost.
    EXPECT_EQ(std::count(posted.begin(), posted.end(), 1), kClients);

    std::set<std::string> numbers, names;
    for (const auto& cliente : TClientesService::GetClientes()) {
        numbers.insert(cliente->Registro);
        names.insert(cliente->Nome);
    }
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kClients));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kClients));
}

TEST(ServiceBaseTest, GetIdWithoutTheProcedureGivesMinusOne) {
    // An empty schema has neither the numbering procedure nor the clifor table. GetId gives -1,
    // Post fails on its number and answers false, and listing throws.
    TestDatabase bare(Schema::Empty);
    bare.UseForServices();
    EXPECT_EQ(TServiceBase::GetId(*TServiceBase::GetConnection(), "CLIFOR"), -1);
    EXPECT_FALSE(TClientesService::Post(Cliente("Sem procedimento")));
    EXPECT_THROW(TClientesService::GetClientes(), EFDDBEngineException) << "no table clifor";
}

// A server that cannot be reached or refuses the login: writes report false, reads raise,
// and all of it within the connection time limit.
class UnavailableServerTest : public testing::TestWithParam<const char*> {};

TEST_P(UnavailableServerTest, WritesReportFalseAndReadsRaise) {
    TestDatabase database(Schema::Full);
    // The parameter picks the failure: a closed port on loopback, or the real server with a wrong
    // password.
    if (std::string(GetParam()) == "closed port") {
        support::DefineConnection("127.0.0.1", support::ClosedPort(), database.Path(), "lanternfy");
    } else {
        support::DefineConnection("localhost", support::FirebirdPort(), database.Path(),
                                  "wrong password");
    }
    support::TempDir logs;
    core::RequestLog::SetFolderForTesting(logs.Folder());
    // Timed from here so that the whole sequence of failing calls can be bounded at the end.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(TClientesService::Post(Cliente("Ninguem")));
    EXPECT_FALSE(TClientesService::Update(TCliente{"1", "Ninguem", "", ""}));
    EXPECT_FALSE(TClientesService::Delete("1"));
    EXPECT_EQ(TServiceBase::GetId(*TServiceBase::GetConnection(), "CLIFOR"), -1);
    // The answers say only false; why is in the request log.
    core::RequestLog::Flush();
    const std::string log = support::ReadFile(logs.File(core::RequestLog::kFileName));
    core::RequestLog::SetFolderForTesting("");
    // Update and Delete each log a line under their own name prefix, since their false result
    // carries no reason.
    for (const char* onde : {"TClientesService.Update: ", "TClientesService.Delete: "}) {
        EXPECT_NE(log.find(onde), std::string::npos) << onde << "\n" << log;
    }
    // Post fails on its number: the cause is logged twice, once for Post and once for the call.
    const std::string getId = "TServiceBase.GetId(CLIFOR): ";
    // The second occurrence is searched for from just past the first, so one line cannot count
    // twice.
    const size_t primeira = log.find(getId);
    ASSERT_NE(primeira, std::string::npos) << log;
    EXPECT_NE(log.find(getId, primeira + 1), std::string::npos) << log;
    EXPECT_THROW(TClientesService::GetClientes(), EFDDBEngineException);
    try {
        TClientesService::GetCliente("1");
        FAIL() << "read from a server that is not there";
    } catch (const EFDDBEngineException& error) {
        EXPECT_FALSE(std::string(error.what()).empty());
    }
    // All the calls together must end within six times the connect timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 6 * store::Connection::kConnectTimeout);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnavailableServerTest,
                         testing::Values("closed port", "login refused"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Spaces become underscores so the instances are named closed_port
                             // and login_refused, valid test names.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
