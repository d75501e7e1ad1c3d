/*
 * Runs the real web module behind a loopback server and checks what clients see over HTTP: the
 * routing table and its error bodies, CORS preflight, Basic authentication and session cookies,
 * requests refused before their body is read, response compression and the request log. The suite
 * fixture first registers a database connection definition aimed at a closed port, then builds one
 * server shared by every test of the suite, so routes that reach the database answer their failure
 * paths. Call goes out with the credentials the server accepts, and CallWithout with only the
 * headers given. Sessions opened and the clock advanced by one test stay for the later ones.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "WebModuleServer.h"
#include "core/RequestLog.h"
#include "http/TMVCErrorResponse.h"
#include "store/ConnectionDefinition.h"
#include "store/ConnectionDefinitions.h"
#include "support/CaseName.h"
#include "support/HttpClient.h"

namespace {

using support::Headers;
using support::kGoodAuthorization;
using support::Reply;
namespace http = boost::beast::http;

// The text that both the refused payment (POST /api/tef) and print (POST /api/print) actions put
// in Mensagem; the table builds their exact bodies from it.
const std::string kPlaceholder = "Serviço ainda não disponível nesta versão.";

// A local TCP port nothing listens on.
std::string ClosedPort() {
    // An acceptor bound to port 0 gets a free port from the system and is closed when the function
    // returns, so the port it gives back has no listener; the connection definition below points
    // the database at it.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return std::to_string(acceptor.local_endpoint().port());
}

// Gives the first field of that name, or "" when there is none, so an expectation of "" holds both
// for a missing header and for an empty one.
std::string Header(const Reply& reply, std::string_view name) {
    auto it = reply.find(name);
    return it == reply.end() ? std::string() : std::string(it->value());
}

// The real web module behind a real server on an ephemeral loopback port. The database
// connection points at a closed port, so the client routes meet an unreachable database.
class WebModuleHttp : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Registered before the server is made. With Port taken from ClosedPort, every route that
        // opens the database fails to connect; the route table relies on this for its "ERRO: "
        // lists, 500 reads and failure messages.
        store::ConnectionDefinitions::Add(
            {store::kConnectionDefName,
             "FB",
             {"DriverID=FB", "User_Name=sysdba", "Password=x", "Protocol=TCPIP",
              "CharacterSet=WIN1252", "Server=127.0.0.1", "Port=" + ClosedPort(),
              "Database=/nowhere.fdb"},
             {}});
        // One server for the whole suite, owned through this raw pointer and deleted in
        // TearDownTestSuite; tests must not assume a fresh one.
        server_ = new rest_test::WebModuleServer;
    }
    static void TearDownTestSuite() { delete server_; }

    static Reply Call(http::verb method, const std::string& target, const std::string& body = {},
                      Headers headers = {}) {
        return server_->Call(method, target, body, std::move(headers));
    }
    // Unlike Call, adds no credentials: the authentication and cookie tests pass the Authorization
    // or Cookie fields they need in `headers`.
    static Reply CallWithout(http::verb method, const std::string& target, const Headers& headers) {
        return server_->CallWithout(method, target, headers);
    }

    static inline rest_test::WebModuleServer* server_ = nullptr;
};

// --- Routes and their answers, with valid credentials ---

struct RouteCase {
    const char* name;
    http::verb method;
    std::string target;
    std::string body;
    Headers headers;
    unsigned status;
    // Compared with starts_with, so a parameter after the media type, such as "; charset=...",
    // still matches.
    std::string contentType;  // prefix
    std::string content;      // exact body, or after a leading '~' a part of it
    std::string reason = {};  // empty: not checked
};

// Same fixture, so the table runs against a server whose database is unreachable; each RouteCase
// is its own test.
class Routes : public WebModuleHttp, public testing::WithParamInterface<RouteCase> {};

TEST_P(Routes, Answer) {
    const RouteCase& c = GetParam();
    const Reply reply = Call(c.method, c.target, c.body, c.headers);
    EXPECT_EQ(reply.result_int(), c.status) << reply.body();
    EXPECT_TRUE(Header(reply, "Content-Type").starts_with(c.contentType))
        << Header(reply, "Content-Type");
    // For "~\"statuscode\":500", substr(1) drops the '~', and the body need only contain
    // "\"statuscode\":500"; any other content must equal the body byte for byte.
    if (c.content.starts_with('~')) {
        EXPECT_NE(reply.body().find(c.content.substr(1)), std::string::npos) << reply.body();
    } else {
        EXPECT_EQ(reply.body(), c.content);
    }
    // The reason phrase is checked only where given: the client actions' failures put their
    // message there, and engine errors add the class name in brackets.
    if (!c.reason.empty()) {
        EXPECT_EQ(std::string(reply.reason()), c.reason);
    }
    // Every answer carries the CORS headers and no server signature.
    EXPECT_EQ(Header(reply, "Access-Control-Allow-Origin"), "*");
    // Header gives "" for a missing field, so this passes when no Server field is sent at all.
    EXPECT_EQ(Header(reply, "Server"), "");
}

const std::string kJson = "application/json";
// A 500 carrying the database's error shows that the key was routed to the read of one client; an
// unrouted key gives 404 instead, so the status tells odd keys apart.
const std::string kReachedGetCliente = "~\"statuscode\":500";  // the database error
// 4000 digits, far beyond any record number, to show that key length alone does not stop routing.
const std::string kLongId(4000, '9');

// The client actions report outcomes as an error object with status 200; this renders the exact
// JSON they send for `message`.
std::string StatusMessage(const std::string& message) {
    return TMVCErrorResponse::Make(200, message).ToJson();
}

// The exact JSON of an error the engine raises; the 404 for an unrouted path has an empty
// className.
std::string EngineError(int status, const std::string& message, const std::string& className) {
    return TMVCErrorResponse::Make(status, message, className).ToJson();
}

// The table fixes these points. "/api" without the slash has no route, while "/api/" is the
// welcome page. Path matching ignores letter case and the query. A percent-encoded slash is
// decoded before routing, so "a%2Fb" becomes two segments and gives 404 like "a/b". An override
// must be upper-case DELETE: "delete" gives 400, and an empty one is ignored. A text/html body is
// read as JSON, while text/plain is refused with 500. Malformed bodies give 400 and a JSON array
// 500. A 404 comes as text only for Accept text/plain.
INSTANTIATE_TEST_SUITE_P(
    Table, Routes,
    testing::Values(
        RouteCase{
            "Welcome", http::verb::get, "/api/", "", {}, 200, "text/html", "~<h1>Talvane</h1>"},
        RouteCase{"NoTrailingSlash",
                  http::verb::get,
                  "/api",
                  "",
                  {},
                  404,
                  kJson,
                  EngineError(404, "Not Found", "")},
        RouteCase{"NotFoundAsText",
                  http::verb::get,
                  "/nada",
                  "",
                  {{"Accept", "text/plain"}},
                  404,
                  "text/plain",
                  "404: Not Found"},
        RouteCase{"NotFoundStarAccept",
                  http::verb::get,
                  "/nada",
                  "",
                  {{"Accept", "text/html, */*"}},
                  404,
                  kJson,
                  "~\"statuscode\":404"},
        RouteCase{"UpperCasePath", http::verb::get, "/API/CLIENTES", "", {}, 200, kJson, "~ERRO: "},
        RouteCase{"EmptyKeyReachesGetCliente",
                  http::verb::get,
                  "/api/clientes/",
                  "",
                  {},
                  500,
                  kJson,
                  kReachedGetCliente},
        RouteCase{"DeleteEmptyKey",
                  http::verb::delete_,
                  "/api/clientes/",
                  "",
                  {},
                  200,
                  kJson,
                  "Nenhum registro especificado."},
        RouteCase{"DeleteFails",
                  http::verb::delete_,
                  "/api/clientes/7",
                  "",
                  {},
                  200,
                  kJson,
                  StatusMessage("Erro ao excluir registro."),
                  "Erro ao excluir registro."},
        RouteCase{"PostFails",
                  http::verb::post,
                  "/api/clientes",
                  R"({"Nome":"Ana"})",
                  {},
                  200,
                  kJson,
                  StatusMessage("Erro ao cadastrar cliente."),
                  "Erro ao cadastrar cliente."},
        RouteCase{"PutFails",
                  http::verb::put,
                  "/api/clientes",
                  R"({"Registro":"1"})",
                  {},
                  200,
                  kJson,
                  StatusMessage("Erro ao atualizar registro."),
                  "Erro ao atualizar registro."},
        RouteCase{"OverrideDelete",
                  http::verb::post,
                  "/api/clientes/7",
                  "",
                  {{"X-HTTP-Method-Override", "DELETE"}},
                  200,
                  kJson,
                  StatusMessage("Erro ao excluir registro.")},
        RouteCase{"PostWithKeyHasNoRoute",
                  http::verb::post,
                  "/api/clientes/7",
                  "",
                  {},
                  404,
                  kJson,
                  "~\"statuscode\":404"},
        RouteCase{"OverrideUnknown",
                  http::verb::post,
                  "/api/clientes/7",
                  "",
                  {{"X-HTTP-Method-Override", "delete"}},
                  400,
                  kJson,
                  EngineError(400, "Unknown HTTP method [delete]", "EMVCException"),
                  "Unknown HTTP method [delete] [EMVCException]"},
        RouteCase{"OverrideEmptyIgnored",
                  http::verb::get,
                  "/api/",
                  "",
                  {{"X-HTTP-Method-Override", ""}},
                  200,
                  "text/html",
                  "~<h1>Talvane</h1>"},
        RouteCase{"PagarRefused",
                  http::verb::post,
                  "/api/tef",
                  R"({"Token":"t","NumeroNf":"1","Valor":10.50})",
                  {},
                  200,
                  kJson,
                  R"({"Status":false,"Mensagem":")" + kPlaceholder +
                      R"(","Rede":"","NSU":"","cAut":""})"},
        RouteCase{"ImprimirRefused",
                  http::verb::post,
                  "/api/print",
                  R"({"Nome":"a"})",
                  {{"Content-Type", "application/json; charset=utf-8"}},
                  200,
                  kJson,
                  R"({"Status":"ERRO","Mensagem":")" + kPlaceholder + R"("})"},
        RouteCase{"HtmlBodyIsJson",
                  http::verb::post,
                  "/api/print",
                  R"({"Nome":"a"})",
                  {{"Content-Type", "text/html"}},
                  200,
                  kJson,
                  "~\"ERRO\""},
        RouteCase{"PlainTextBodyRefused",
                  http::verb::post,
                  "/api/print",
                  R"({"Nome":"a"})",
                  {{"Content-Type", "text/plain"}},
                  500,
                  kJson,
                  EngineError(500, "Body ContentType \"text/plain\" not supported",
                              "EMVCContentTypeException"),
                  "Body ContentType \"text/plain\" not supported [EMVCContentTypeException]"},
        RouteCase{"FullContentTypeNamed",
                  http::verb::post,
                  "/api/tef",
                  "{}",
                  {{"Content-Type", "text/plain; charset=ISO-8859-1"}},
                  500,
                  kJson,
                  "~Body ContentType \\\"text/plain; charset=ISO-8859-1\\\" not supported"},
        RouteCase{"EmptyBody",
                  http::verb::post,
                  "/api/print",
                  "",
                  {},
                  400,
                  kJson,
                  EngineError(400, "Invalid body", "EMVCDeserializationException"),
                  "Invalid body [EMVCDeserializationException]"},
        RouteCase{"NotJson",
                  http::verb::post,
                  "/api/clientes",
                  "Nome=Ana",
                  {},
                  400,
                  kJson,
                  "~\"classname\":\"EMVCDeserializationException\""},
        RouteCase{"ArrayBody",
                  http::verb::post,
                  "/api/tef",
                  "[]",
                  {},
                  500,
                  kJson,
                  EngineError(500, "Invalid JSON. Expected object got array",
                              "EMVCDeserializationException")},
        RouteCase{"NumberForString",
                  http::verb::post,
                  "/api/print",
                  R"({"Nome":12})",
                  {},
                  400,
                  kJson,
                  "~Invalid type for member \\\"Nome\\\": expected string, got number"},
        RouteCase{"StringForValor",
                  http::verb::post,
                  "/api/tef",
                  R"({"Valor":"10.5"})",
                  {},
                  400,
                  kJson,
                  "~Invalid type for member \\\"Valor\\\": expected number, got string"},
        RouteCase{"NullForString",
                  http::verb::put,
                  "/api/clientes",
                  R"({"Ie":null})",
                  {},
                  400,
                  kJson,
                  "~expected string, got null"},
        RouteCase{"PercentKey",
                  http::verb::get,
                  "/api/clientes/100%25",
                  "",
                  {},
                  500,
                  kJson,
                  kReachedGetCliente},
        RouteCase{"BarePercentKey",
                  http::verb::get,
                  "/api/clientes/%",
                  "",
                  {},
                  500,
                  kJson,
                  kReachedGetCliente},
        RouteCase{
            "DotsKey", http::verb::get, "/api/clientes/..", "", {}, 500, kJson, kReachedGetCliente},
        RouteCase{"UnicodeKey",
                  http::verb::get,
                  "/api/clientes/Jos%C3%A9",
                  "",
                  {},
                  500,
                  kJson,
                  kReachedGetCliente},
        RouteCase{
            "QueryIgnored", http::verb::get, "/api/clientes?x=1", "", {}, 200, kJson, "~ERRO: "},
        RouteCase{"EncodedSlashIsASlash",
                  http::verb::get,
                  "/api/clientes/a%2Fb",
                  "",
                  {},
                  404,
                  kJson,
                  "~\"statuscode\":404"},
        RouteCase{"TwoSegments",
                  http::verb::get,
                  "/api/clientes/a/b",
                  "",
                  {},
                  404,
                  kJson,
                  "~\"statuscode\":404"},
        RouteCase{"VeryLongKey",
                  http::verb::get,
                  "/api/clientes/" + kLongId,
                  "",
                  {},
                  500,
                  kJson,
                  kReachedGetCliente},
        RouteCase{"PatchHasNoRoute",
                  http::verb::patch,
                  "/api/",
                  "",
                  {},
                  404,
                  kJson,
                  "~\"statuscode\":404"},
        // No action accepts HEAD, so not even the welcome page answers it; the answer has
        // no body.
        RouteCase{"HeadHasNoRoute", http::verb::head, "/api/", "", {}, 404, kJson, ""}),
    support::CaseName());

// --- CORS and authentication ---

TEST_F(WebModuleHttp, OptionsNeedsNoCredentialsAndSkipsRouting) {
    // Each target, including "/nowhere" and "/api", which have no route, gets the same 200
    // preflight without credentials: an empty body, the CORS headers and no challenge.
    for (const char* target : {"/api/clientes", "/nowhere", "/api"}) {
        const Reply reply = CallWithout(http::verb::options, target, {});
        EXPECT_EQ(reply.result_int(), 200u) << target;
        EXPECT_EQ(reply.body(), "") << target;
        EXPECT_EQ(Header(reply, "Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(Header(reply, "Access-Control-Allow-Methods"), "POST,GET,OPTIONS,PUT,DELETE");
        EXPECT_EQ(Header(reply, "Access-Control-Allow-Headers"),
                  "Content-Type, Accept, jwtusername, jwtpassword, authentication, authorization");
        EXPECT_EQ(Header(reply, "Access-Control-Allow-Credentials"), "true");
        EXPECT_EQ(Header(reply, "WWW-Authenticate"), "");
    }
}

TEST_F(WebModuleHttp, NoCredentialsAnswers401WithTheBasicChallenge) {
    // With the default Accept, the challenge comes as plain text naming the realm.
    const Reply text = CallWithout(http::verb::get, "/api/clientes", {});
    EXPECT_EQ(text.result_int(), 401u);
    EXPECT_EQ(Header(text, "WWW-Authenticate"), "Basic realm='Talvane'");
    EXPECT_TRUE(Header(text, "Content-Type").starts_with("text/plain"));
    EXPECT_TRUE(text.body().starts_with("401: Not authorized")) << text.body();
    EXPECT_NE(text.body().find("Talvane"), std::string::npos);
    EXPECT_EQ(Header(text, "Access-Control-Allow-Origin"), "*");
    // A refused request opens no session.
    EXPECT_EQ(Header(text, "Set-Cookie"), "");

    // An Accept that prefers text/html turns the same refusal into an HTML page.
    const Reply html =
        CallWithout(http::verb::get, "/api/", {{"Accept", "text/html,application/xhtml+xml"}});
    EXPECT_EQ(html.result_int(), 401u);
    EXPECT_TRUE(Header(html, "Content-Type").starts_with("text/html"));
    EXPECT_NE(html.body().find("401: Not authorized"), std::string::npos);
}

TEST_F(WebModuleHttp, AnUnroutedPathIs404EvenWithoutCredentials) {
    // Routing comes before authentication: "/api" has no route and answers 404, whereas the routed
    // "/api/clientes" above answers 401.
    EXPECT_EQ(CallWithout(http::verb::get, "/api", {}).result_int(), 404u);
}

// Bodies are read only for requests that may reach their action: one that is refused anyway is
// answered from its header, and its 5 MiB are never kept. The answers are those the engine gives
// once the body is in.
TEST_F(WebModuleHttp, RefusedRequestsAreAnsweredBeforeTheirBody) {
    // Each case sends only a header announcing 5242880 bytes (5 × 1024 × 1024) and never the body;
    // the status must still arrive.
    const struct {
        const char* why;
        const char* header;
        unsigned status;
    } cases[] = {
        {"no credentials", "POST /api/tef HTTP/1.1\r\nHost: x\r\n", 401},
        {"wrong password",
         "POST /api/tef HTTP/1.1\r\nHost: x\r\nAuthorization: Basic dXNlcjo4NTM=\r\n", 401},
        {"unknown session", "PUT /api/clientes HTTP/1.1\r\nHost: x\r\nCookie: dtsessionid=none\r\n",
         401},
        {"no route", "POST /api/nothing HTTP/1.1\r\nHost: x\r\n", 404},
        {"no such method", "PATCH /api/clientes HTTP/1.1\r\nHost: x\r\n", 404},
        {"preflight", "OPTIONS /api/tef HTTP/1.1\r\nHost: x\r\n", 200},
    };
    for (const auto& c : cases) {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        socket.connect({boost::asio::ip::make_address("127.0.0.1"),
                        static_cast<unsigned short>(server_->Port())});
        // SO_RCVTIMEO bounds each blocking read to 20 s, so a server that waited for the body
        // makes http::read fail with a timeout in ec instead of hanging the test.
        const timeval patience{20, 0};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        // Content-Length and the blank line that ends the header are appended here, after the
        // case's own fields.
        boost::asio::write(
            socket, boost::asio::buffer(std::string(c.header) + "Content-Length: 5242880\r\n\r\n"));
        boost::beast::flat_buffer buffer;
        Reply reply;
        boost::system::error_code ec;
        http::read(socket, buffer, reply, ec);
        EXPECT_FALSE(ec) << c.why << ": " << ec.message();
        EXPECT_EQ(reply.result_int(), c.status) << c.why;
    }
}

TEST_F(WebModuleHttp, BadCredentialsAnswer401) {
    const struct {
        const char* why;
        const char* authorization;
    } cases[] = {
        {"wrong password", "Basic dXNlcjo4NTM="},     // user:853
        {"lower-case scheme", "basic dXNlcjo4NTI="},  // user:852
        {"user name case", "Basic VXNlcjo4NTI="},     // User:852
        {"broken Base64", "Basic !!!not-base64!!!"},  //
        {"no colon", "Basic dXNlcjg1Mg=="},           // user852
        {"three parts", "Basic dXNlcjo4NTI6eA=="},    // user:852:x
        {"empty", "Basic "},                          //
        {"other scheme", "Bearer dXNlcjo4NTI="},      //
        {"password prefix", "Basic dXNlcjo4NTIx"},    // user:8521
    };
    // /api/ answers 200 with good credentials (the Welcome case), so a 401 here can come only from
    // the Authorization value; the challenge must be repeated each time.
    for (const auto& c : cases) {
        const Reply reply =
            CallWithout(http::verb::get, "/api/", {{"Authorization", c.authorization}});
        EXPECT_EQ(reply.result_int(), 401u) << c.why;
        EXPECT_EQ(Header(reply, "WWW-Authenticate"), "Basic realm='Talvane'") << c.why;
    }
}

TEST_F(WebModuleHttp, BlanksAroundTheCredentialsAreTrimmed) {
    // Two blanks after the scheme and two after the value still pass.
    EXPECT_EQ(CallWithout(http::verb::get, "/api/", {{"Authorization", "Basic  dXNlcjo4NTI=  "}})
                  .result_int(),
              200u);
}

TEST_F(WebModuleHttp, TheSessionCookieAdmitsALaterRequestWithoutCredentials) {
    // Call logs in with the credentials, which opens a session and sets its cookie.
    const Reply first = Call(http::verb::get, "/api/");
    ASSERT_EQ(first.result_int(), 200u);
    const std::string setCookie = Header(first, "Set-Cookie");
    std::smatch match;
    // The session cookie is 32 lower-case hex digits with path=/ and nothing else; match[1] keeps
    // the digits.
    ASSERT_TRUE(
        std::regex_match(setCookie, match, std::regex("dtsessionid=([0-9a-f]{32}); path=/")))
        << setCookie;
    const std::string cookie = "dtsessionid=" + match[1].str();

    const Reply second = CallWithout(http::verb::get, "/api/", {{"Cookie", cookie}});
    EXPECT_EQ(second.result_int(), 200u);
    // A request admitted by the cookie alone gets no new cookie.
    EXPECT_EQ(Header(second, "Set-Cookie"), "");

    // Among other cookies, in a repeated header.
    const Reply third =
        CallWithout(http::verb::get, "/api/", {{"Cookie", "a=1"}, {"Cookie", "b=2; " + cookie}});
    EXPECT_EQ(third.result_int(), 200u);

    // A new login gives a new session.
    EXPECT_NE(Header(Call(http::verb::get, "/api/"), "Set-Cookie"), setCookie);
}

TEST_F(WebModuleHttp, AnUnknownOrIdleSessionIsRefused) {
    // A cookie whose value no login produced is refused just like no credentials.
    EXPECT_EQ(CallWithout(http::verb::get, "/api/", {{"Cookie", "dtsessionid=0123"}}).result_int(),
              401u);

    const std::string setCookie = Header(Call(http::verb::get, "/api/"), "Set-Cookie");
    // Drops "; path=/" to keep just "dtsessionid=<value>" to send back.
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));
    // AdvanceClock moves the shared server's clock: 59 minutes after login the cookie still
    // admits.
    server_->AdvanceClock(std::chrono::minutes(59));
    EXPECT_EQ(CallWithout(http::verb::get, "/api/", {{"Cookie", cookie}}).result_int(), 200u);
    // A further 60 minutes, 119 in all, and it no longer does. The clock stays advanced for the
    // later tests of the suite.
    server_->AdvanceClock(std::chrono::minutes(60));
    EXPECT_EQ(CallWithout(http::verb::get, "/api/", {{"Cookie", cookie}}).result_int(), 401u);
}

TEST_F(WebModuleHttp, RepeatedAuthorizationHeadersUseTheFirst) {
    // Only the first Authorization field counts: good then bad is admitted, and bad then good,
    // below, is refused.
    EXPECT_EQ(CallWithout(http::verb::get, "/api/",
                          {{"Authorization", kGoodAuthorization}, {"Authorization", "Basic eDp5"}})
                  .result_int(),
              200u);
    EXPECT_EQ(CallWithout(http::verb::get, "/api/",
                          {{"Authorization", "Basic eDp5"}, {"Authorization", kGoodAuthorization}})
                  .result_int(),
              401u);
}

// --- Compression ---

std::string Inflate(const std::string& data, int windowBits) {
    // Zero-initialised so that zalloc, zfree and opaque are null and zlib uses its own allocator.
    // windowBits chooses the wrapper: -15 for raw deflate, 15 + 16 for gzip.
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, windowBits), Z_OK);
    // One inflate call with Z_FINISH into 1 MiB of room: a body that expands beyond that cannot
    // reach Z_STREAM_END and fails the expectation below.
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    // total_out counts the bytes written, so the string is cut to what was inflated.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    EXPECT_EQ(result, Z_STREAM_END);
    return out;
}

// The refusal of a body's content type repeats the content type, so its length sets the size
// of a JSON error response that an action rendered.
class Compression : public WebModuleHttp {
  protected:
    // The refusal names the content type inside its message, so each 'a' of padding adds exactly
    // one byte to the JSON. emptySize is the body's length for the base alone, and `size` must be
    // at least that. For 2000, the base gets 2000 − emptySize letters and the body comes to 2000
    // bytes, as the first test asserts.
    static std::string ContentTypeForBodyOf(std::size_t size) {
        const std::string base = "text/plain; x=";
        const std::size_t emptySize = Expected(base).size();
        return base + std::string(size - emptySize, 'a');
    }
    static std::string Expected(const std::string& contentType) {
        return TMVCErrorResponse::Make(500,
                                       "Body ContentType \"" + contentType + "\" not supported",
                                       "EMVCContentTypeException")
            .ToJson();
    }
    // POST /api/print with "{}" under a text/plain content type, which the engine refuses with a
    // 500 JSON error; only the Accept-Encoding changes between calls.
    static Reply Post(const std::string& contentType, const std::string& acceptEncoding) {
        return Call(http::verb::post, "/api/print", "{}",
                    {{"Content-Type", contentType}, {"Accept-Encoding", acceptEncoding}});
    }
};

TEST_F(Compression, FirstAcceptableEncodingInTheClientsOrder) {
    const std::string contentType = ContentTypeForBodyOf(2000);
    const std::string expected = Expected(contentType);
    ASSERT_EQ(expected.size(), 2000u);

    // deflate is listed first and supported, so it wins over gzip; its body is raw deflate and
    // smaller than the 2000 plain bytes.
    const Reply deflated = Post(contentType, "deflate, gzip");
    EXPECT_EQ(Header(deflated, "Content-Encoding"), "deflate");
    EXPECT_LT(deflated.body().size(), 2000u);
    EXPECT_EQ(Inflate(deflated.body(), -15), expected);  // raw deflate, no zlib header

    // br is skipped as unsupported, and GZIP matches despite its case and the blanks around it,
    // taking precedence over the later deflate.
    const Reply gzipped = Post(contentType, "br, GZIP , deflate");
    EXPECT_EQ(Header(gzipped, "Content-Encoding"), "gzip");
    EXPECT_EQ(Inflate(gzipped.body(), 15 + 16), expected);

    // The client offers no encoding the server has, so the body goes out as is, without
    // Content-Encoding.
    const Reply plain = Post(contentType, "br");
    EXPECT_EQ(Header(plain, "Content-Encoding"), "");
    EXPECT_EQ(plain.body(), expected);
}

TEST_F(Compression, OnlyBodiesLongerThan1024Bytes) {
    // Exactly 1024 bytes stay plain, and at 1025 gzip applies, so a body is compressed only when
    // it is strictly longer than 1024 bytes.
    const Reply exact = Post(ContentTypeForBodyOf(1024), "gzip");
    EXPECT_EQ(exact.body().size(), 1024u);
    EXPECT_EQ(Header(exact, "Content-Encoding"), "");

    const Reply over = Post(ContentTypeForBodyOf(1025), "gzip");
    EXPECT_EQ(Header(over, "Content-Encoding"), "gzip");
    EXPECT_EQ(Inflate(over.body(), 15 + 16).size(), 1025u);
}

// --- The request log ---

TEST_F(WebModuleHttp, EngineErrorsAreLogged) {
    // A JSON array as the payment body is an engine error (500, as in the ArrayBody case); Flush
    // makes the log write what it holds before the file is read.
    Call(http::verb::post, "/api/tef", "[]");
    core::RequestLog::Flush();
    const std::string log = support::ReadFile(server_->LogFolder() / "talvane.log");
    EXPECT_NE(log.find("Invalid JSON. Expected object got array"), std::string::npos) << log;
}

// The list answers an unreachable database with "ERRO: " and the reason, status 200; the log
// has the reason (its first line: the log writes line breaks escaped) and who caught it.
TEST_F(WebModuleHttp, AListFailureAnsweredAsTextIsLogged) {
    const Reply reply = Call(http::verb::get, "/api/clientes");
    ASSERT_TRUE(reply.body().starts_with("ERRO: ")) << reply.body();
    core::RequestLog::Flush();
    const std::string log = support::ReadFile(server_->LogFolder() / "talvane.log");
    // Offset 6 skips "ERRO: "; the reason ends at the first CR or LF, or runs to the end when
    // there is none, since npos - 6 still means the rest. For "ERRO: x\r\ny" the reason is "x".
    const std::string reason = reply.body().substr(6, reply.body().find_first_of("\r\n") - 6);
    // The log entry names the action that caught the failure, just before the reason.
    EXPECT_NE(log.find("TMyController.GetClientes: " + reason), std::string::npos) << log;
}

}  // namespace
