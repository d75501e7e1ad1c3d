#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "WebModuleServer.h"
#include "http/TMVCErrorResponse.h"
#include "rest/JsonCoding.h"
#include "support/CaseName.h"
#include "support/HttpClient.h"
#include "support/firebird/TestDatabase.h"

namespace {

using support::Headers;
using support::Reply;
namespace http = boost::beast::http;

// The real web module behind a real server on an ephemeral loopback port; every test gets a
// fresh database on the local Firebird server, so record numbers start at 1.
class ClientRoutes : public testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = new rest_test::WebModuleServer; }
    static void TearDownTestSuite() { delete server_; }
    void SetUp() override { database_.UseForServices(); }

    static Reply Call(http::verb method, const std::string& target, const std::string& body = {},
                      Headers headers = {}) {
        return server_->Call(method, target, body, std::move(headers));
    }

    // Posts `body` and expects the success message.
    static void Post(const std::string& body) {
        const Reply reply = Call(http::verb::post, "/api/clientes", body);
        ASSERT_EQ(reply.body(), StatusMessage("Cliente cadastrado com sucesso!")) << body;
    }

    static std::string StatusMessage(const std::string& message) {
        return TMVCErrorResponse::Make(200, message).ToJson();
    }

    static inline rest_test::WebModuleServer* server_ = nullptr;
    support::TestDatabase database_{support::Schema::Full};
};

// One request of a conversation with the server and the answer it must get.
struct Step {
    http::verb method;
    std::string target;
    std::string body;
    unsigned status;
    std::string content;      // exact body, or after a leading '~' a part of it
    std::string reason = {};  // empty: not checked
    Headers headers = {};
};

void Expect(const Reply& reply, const Step& step) {
    EXPECT_EQ(reply.result_int(), step.status) << reply.body();
    if (step.content.starts_with('~')) {
        EXPECT_NE(reply.body().find(step.content.substr(1)), std::string::npos) << reply.body();
    } else {
        EXPECT_EQ(reply.body(), step.content);
    }
    if (!step.reason.empty()) {
        EXPECT_EQ(std::string(reply.reason()), step.reason);
    }
}

// Sends the steps in order on the server of `call`, checking each answer.
template <class Call>
void Converse(const std::vector<Step>& steps, Call call) {
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(http::to_string(step.method)) + " " + step.target);
        Expect(call(step.method, step.target, step.body, step.headers), step);
    }
}

std::string Removed(const std::string& key) {
    return "Cliente \"" + key + "\" removido com sucesso!";
}

TEST_F(ClientRoutes, RoundTripThroughEveryRoute) {
    const std::string jose =
        R"({"Registro":"1","Nome":"José d'Ávila","Cgc":"123.456/0001-99","Ie":"ISENTO"})";
    const std::string joseUpdated =
        R"({"Registro":"1","Nome":"José d'Ávila Filho","Cgc":"1","Ie":"2"})";
    const std::string notFound =
        TMVCErrorResponse::Make(500, "Cliente nao encontrado.", "EClienteNaoEncontrado").ToJson();
    const std::string created = "Cliente cadastrado com sucesso!";
    const std::string updated = "Cliente atualizado com sucesso!";
    const std::vector<Step> steps = {
        {http::verb::get, "/api/clientes", "", 200, "[]"},
        // The record number in the body is ignored: the database hands out the next one.
        {http::verb::post, "/api/clientes",
         R"({"Registro":"77","Nome":"José d'Ávila","Cgc":"123.456/0001-99","Ie":"ISENTO"})", 200,
         StatusMessage(created), created},
        {http::verb::post, "/api/clientes", R"({"Nome":"Ana"})", 200, StatusMessage(created)},
        // Listed normalised and by name; read one by one as stored.
        {http::verb::get, "/api/clientes", "", 200,
         R"([{"Registro":"2","Nome":"Ana","Cgc":"","Ie":""},)"
         R"({"Registro":"1","Nome":"Jose dAvila","Cgc":"123456000199","Ie":"ISENTO"}])"},
        {http::verb::get, "/api/clientes/1", "", 200, jose},
        {http::verb::get, "/api/clientes/%201%20", "", 200, jose},
        {http::verb::put, "/api/clientes", joseUpdated, 200, StatusMessage(updated), updated},
        {http::verb::get, "/api/clientes/1", "", 200, joseUpdated},
        {http::verb::delete_, "/api/clientes/1", "", 200, StatusMessage(Removed("1")),
         Removed("1")},
        {http::verb::get, "/api/clientes/1", "", 500, notFound},
        {http::verb::get, "/api/clientes", "", 200,
         R"([{"Registro":"2","Nome":"Ana","Cgc":"","Ie":""}])"},
    };
    Converse(steps, Call);
}

TEST_F(ClientRoutes, MethodOverrideOnPostDeletesTheRow) {
    Post(R"({"Nome":"Ana"})");
    const std::vector<Step> steps = {
        {http::verb::post,
         "/api/clientes/1",
         "",
         200,
         StatusMessage(Removed("1")),
         Removed("1"),
         {{"X-HTTP-Method-Override", "DELETE"}}},
        {http::verb::get, "/api/clientes", "", 200, "[]"},
    };
    Converse(steps, Call);
}

// Keys the database cannot take as a record number: reads answer the database's error through
// the error object, writes their failure message.
TEST_F(ClientRoutes, KeyThatIsNotANumber) {
    Post(R"({"Nome":"Ana"})");
    const std::string conversion = "conversion error from string";
    const std::vector<Step> steps = {
        {http::verb::get, "/api/clientes/abc", "", 500, "~" + conversion},
        {http::verb::get, "/api/clientes/abc", "", 500, R"(~"classname":"EFDDBEngineException")"},
        {http::verb::get, "/api/clientes/", "", 500, "~" + conversion},
        {http::verb::put, "/api/clientes", R"({"Registro":"abc","Nome":"X"})", 200,
         StatusMessage("Erro ao atualizar registro.")},
        {http::verb::delete_, "/api/clientes/abc", "", 200,
         StatusMessage("Erro ao excluir registro.")},
        {http::verb::get, "/api/clientes", "", 200,
         R"([{"Registro":"1","Nome":"Ana","Cgc":"","Ie":""}])"},
    };
    Converse(steps, Call);
}

// --- Text that must travel through HTTP and the database unchanged (or as documented) ---

struct TextCase {
    const char* name;
    std::string json;  // the value as written in the request body, a JSON string literal
    std::string read;  // the text GET /api/clientes/1 must give back
};

class StoredText : public ClientRoutes, public testing::WithParamInterface<TextCase> {};

TEST_P(StoredText, ComesBackFromTheDatabase) {
    const TextCase& c = GetParam();
    Post(R"({"Nome":)" + c.json + R"(,"Cgc":)" + c.json + R"(,"Ie":)" + c.json + "}");
    const Reply reply = Call(http::verb::get, "/api/clientes/1");
    ASSERT_EQ(reply.result_int(), 200u) << reply.body();
    const auto stored = rest::FromJson<TCliente>(reply.body());
    EXPECT_EQ(stored.Registro, "1");
    EXPECT_EQ(stored.Nome, c.read);
    EXPECT_EQ(stored.Cgc, c.read);
    EXPECT_EQ(stored.Ie, c.read);
}

// At most 20 characters each: the size of the shortest column.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredText,
    testing::Values(TextCase{"Apostrophe", R"("O'Brien")", "O'Brien"},
                    TextCase{"OnlyApostrophes", R"("''''")", "''''"},
                    TextCase{"StatementBreakout", R"("';delete from x;--")", "';delete from x;--"},
                    TextCase{"AlwaysTrue", R"("x' or '1'='1")", "x' or '1'='1"},
                    TextCase{"CommentMarkers", R"("/* c */ -- d;")", "/* c */ -- d;"},
                    TextCase{"DoubleQuotesAndBackslash", R"("\"q\" \\ a:b ?p")", R"("q" \ a:b ?p)"},
                    TextCase{"Windows1252", R"("Zoë €uro Œ")", "Zoë €uro Œ"},
                    TextCase{"OutsideWindows1252", R"("Zoë 日本 😀")", "Zoë ?? ?"},
                    TextCase{"JsonEscapes", R"("Jos\u00e9 \u00c1vila")", "José Ávila"},
                    TextCase{"JsonEscapedSurrogatePair", R"("a \ud83d\ude00")", "a ?"}),
    support::CaseName());

}  // namespace
