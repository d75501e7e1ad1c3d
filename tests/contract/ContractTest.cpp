// The REST interface held against its description, docs/openapi.yaml: real requests to the real
// program (a client records database, the gateway simulator as a separate process, a CUPS
// scheduler of the test's own), every answer recorded as it came and then checked by
// check_contract.py against the description's routes, statuses, headers and schemas. The checker
// also makes faulty copies of the real answers (a field removed, an undocumented status, an
// undocumented route) and must refuse each of them.

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/beast/http.hpp>
#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "http/HttpMethod.h"
#include "http/SessionStore.h"
#include "program/ProgramProcess.h"
#include "rest/TMyWebModule.h"
#include "support/TcpRelay.h"
#include "support/TempDir.h"
#include "support/printing/PrivateCups.h"
#include "tef/support/GpSimulator.h"

namespace {

using namespace program_test;
namespace fs = std::filesystem;
namespace http = boost::beast::http;

// Put first in every request's headers by WithAuth.
constexpr const char* kAuthorization = "Basic dXNlcjo4NTI=";  // user:852
// The relay listens on its own port and forwards to this one; the program is given the relay's
// port (see SetUp), so Cut severs the program from the database.
constexpr std::uint16_t kFirebirdPort = 3050;

// Headers are kept as an ordered list, not a map, so repeated names and the order on the wire
// survive into the recorded exchange.
struct Header {
    std::string name, value;
};

// One request as it is written on the wire, with Host, Connection and (for a body)
// Content-Length filled in unless given.
struct Request {
    // The defaults let a test write a brace list with only a name, a method and a target.
    Request(std::string name, std::string method, std::string target,
            std::vector<Header> headers = {}, std::string body = {},
            std::optional<std::size_t> declaredLength = std::nullopt)
        : name(std::move(name)),
          method(std::move(method)),
          target(std::move(target)),
          headers(std::move(headers)),
          body(std::move(body)),
          declaredLength(declaredLength) {}

    std::string name;
    std::string method;
    std::string target;
    std::vector<Header> headers;
    std::string body;
    // Declared size instead of the body's; nothing is sent after the header then.
    std::optional<std::size_t> declaredLength;
};

// status stays 0 with empty headers and body when no complete answer was parsed.
struct Exchange {
    Request request;
    unsigned status = 0;
    std::vector<Header> headers;
    std::string body;
};

// Authorization goes in front; the caller's headers follow in their own order.
std::vector<Header> WithAuth(std::vector<Header> headers = {}) {
    headers.insert(headers.begin(), {"Authorization", kAuthorization});
    return headers;
}

// Authorization, then Content-Type: application/json.
std::vector<Header> Json() {
    return WithAuth({{"Content-Type", "application/json"}});
}

// Each byte becomes two lower-case digits, high nibble first, e.g. 0xA7 gives "a7"; empty input
// gives an empty string.
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

// Sends the request on a connection of its own and reads the answer until it is complete;
// nothing (status 0) when none came.
Exchange Send(const Request& request) {
    // Starting at status 0 makes every early return report "no answer".
    Exchange exchange{request, 0, {}, {}};
    std::string text = request.method + " " + request.target + " HTTP/1.1\r\nHost: localhost\r\n";
    for (const Header& header : request.headers) {
        text += header.name + ": " + header.value + "\r\n";
    }
    // A Transfer-Encoding header set by the caller stops the automatic Content-Length, so the body
    // goes out exactly as the caller framed it. The name match is case-sensitive.
    const bool coded = std::any_of(request.headers.begin(), request.headers.end(),
                                   [](const Header& h) { return h.name == "Transfer-Encoding"; });
    // A declared length always wins and the body is then never sent, so the server must decide on
    // the header alone.
    if (request.declaredLength) {
        text += "Content-Length: " + std::to_string(*request.declaredLength) + "\r\n";
    } else if (!coded &&
               (!request.body.empty() || request.method == "POST" || request.method == "PUT")) {
        // POST and PUT always carry a Content-Length, even an empty body's 0.
        text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    }
    // The server closes after answering, so a read of 0 bytes ends the loop below.
    text += "Connection: close\r\n\r\n";
    if (!request.declaredLength) {
        text += request.body;
    }

    const int fd = Connect(ProgramPort());
    if (fd < 0) {
        return exchange;
    }
    http::response_parser<http::string_body> parser;
    // The limit is raised well beyond Beast's default so that long answers are not cut off as
    // errors.
    parser.body_limit(64 * 1024 * 1024);
    parser.skip(request.method == "HEAD");  // the answer has a length but no body
    boost::beast::error_code ec;
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. A partial send counts as
    // failure: nothing is read and the exchange has status 0.
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
        std::string pending;
        std::array<char, 16384> buffer{};
        pollfd watched{fd, POLLIN, 0};
        // Each wait lasts at most kPatience, in milliseconds. Silence that long ends reading with
        // the parser unfinished, and so status 0.
        while (!parser.is_done() && ::poll(&watched, 1, static_cast<int>(kPatience / 1ms)) == 1) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            // End of stream or a read error is told to the parser as EOF, which completes an
            // answer whose body runs until close.
            if (n <= 0) {
                parser.put_eof(ec);
                break;
            }
            // pending holds the bytes the parser has not consumed yet.
            pending.append(buffer.data(), static_cast<std::size_t>(n));
            while (!pending.empty() && !parser.is_done()) {
                // put may consume only part of the buffer, such as just the header; the rest stays
                // for the next call.
                const std::size_t used = parser.put(boost::asio::buffer(pending), ec);
                pending.erase(0, used);
                // need_more only means more bytes are needed, not a failure, so it is cleared
                // before waiting again.
                if (ec == http::error::need_more) {
                    ec = {};
                    break;
                }
                if (ec) {
                    break;
                }
            }
            if (ec) {
                break;
            }
        }
    }
    ::close(fd);
    // A truncated or malformed answer is returned with status 0, the same as no answer.
    if (!parser.is_done()) {
        return exchange;
    }
    const auto& response = parser.get();
    exchange.status = response.result_int();
    // Header names are copied as received, in order.
    for (const auto& field : response) {
        exchange.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    }
    exchange.body = response.body();
    return exchange;
}

// The first header whose name matches, ignoring case. A missing header and an empty value both
// give an empty string.
std::string HeaderOf(const Exchange& exchange, std::string_view name) {
    for (const Header& header : exchange.headers) {
        if (boost::beast::iequals(header.name, name)) {
            return header.value;
        }
    }
    return {};
}

// Each header becomes a two-element [name, value] array, keeping order and duplicates.
boost::json::array ToJson(const std::vector<Header>& headers) {
    boost::json::array out;
    for (const Header& header : headers) {
        out.push_back(
            boost::json::array{boost::json::value(header.name), boost::json::value(header.value)});
    }
    return out;
}

// One line per exchange; bodies in hexadecimal, since a compressed body is no text.
std::string ToJsonLine(const Exchange& exchange) {
    // Every exchange is written, including those with status 0.
    boost::json::object line;
    line["name"] = exchange.request.name;
    line["method"] = exchange.request.method;
    line["target"] = exchange.request.target;
    line["request_headers"] = ToJson(exchange.request.headers);
    line["status"] = exchange.status;
    line["headers"] = ToJson(exchange.headers);
    line["body_hex"] = Hex(exchange.body);
    return boost::json::serialize(line) + "\n";
}

// The first "Registro" of a JSON array of clients whose "Nome" is `nome`.
std::string RegistroOf(const std::string& list, const std::string& nome) {
    // Text that does not parse, or is not an array, gives an empty key.
    boost::system::error_code ec;
    const boost::json::value parsed = boost::json::parse(list, ec);
    if (ec || !parsed.is_array()) {
        return {};
    }
    for (const auto& item : parsed.as_array()) {
        const auto& client = item.as_object();
        if (client.at("Nome").as_string() == nome) {
            // The first match wins, so duplicate names resolve to the earliest client in the list.
            return client.at("Registro").as_string().c_str();
        }
    }
    return {};
}

// Every route of the program's web module as a request without a body, "($id)" as key 0: new
// routes and methods are asked for as soon as they are registered, and must be described.
std::vector<Request> EveryRoute() {
    // Maps each method flag to its wire name; a method not in this table is never asked for.
    static constexpr std::array<std::pair<web::HttpMethod, const char*>, 8> kMethods{{
        {web::HttpMethod::Get, "GET"},
        {web::HttpMethod::Post, "POST"},
        {web::HttpMethod::Put, "PUT"},
        {web::HttpMethod::Delete, "DELETE"},
        {web::HttpMethod::Head, "HEAD"},
        {web::HttpMethod::Options, "OPTIONS"},
        {web::HttpMethod::Patch, "PATCH"},
        {web::HttpMethod::Trace, "TRACE"},
    }};
    // The module is built only to read its route table, with default Services and a local session
    // store.
    web::SessionStore sessions;
    TMyWebModule module(rest::Services{}, sessions);
    std::vector<Request> requests;
    for (const web::ControllerClass& controller : module.Engine().Controllers()) {
        for (const web::ActionRoute& action : controller.actions) {
            std::string target = controller.path + action.path;
            // Only the first "($id)" is replaced, and 5 is its length: "/x/($id)" becomes "/x/0".
            if (const auto at = target.find("($id)"); at != std::string::npos) {
                target.replace(at, 5, "0");
            }
            for (const auto& [method, name] : kMethods) {
                if (action.methods.Contains(method)) {
                    // One request per method the action accepts, named "controller.action", all
                    // with credentials.
                    requests.emplace_back(controller.name + "." + action.name, name, target,
                                          WithAuth());
                }
            }
        }
    }
    return requests;
}

// Runs the checker; gives its exit status and what it printed.
std::pair<int, std::string> Check(const std::string& exchanges) {
    // The interpreter, checker and description paths come from build-time macros. Adding 2>&1
    // sends the checker's complaints into the captured output.
    const std::string command = std::string(TALVANE_PYTHON) + " " + TALVANE_CHECKER + " " +
                                TALVANE_DESCRIPTION + " " + exchanges + " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "could not run " + command};
    }
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output += buffer.data();
    }
    // pclose gives a wait status. Only a normal exit yields the exit code; a signal gives -1, the
    // same as a failed popen.
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The program with everything its routes reach: clients in a database of the test's own reached
// through a relay the test can cut, payments through the simulator (declining 99.99), labels to
// the default queue of a CUPS scheduler of the test's own.
class ContractTest : public ::testing::Test {
  protected:
    // The order matters: the relay must exist before its port goes into the program's
    // configuration, and CUPS and the simulator before their environment and folder are read.
    void SetUp() override {
        // A busy or unusable program port skips the test instead of failing it.
        if (const auto why = WhyPortUnavailable()) {
            GTEST_SKIP() << *why;
        }
        ASSERT_TRUE(database_.Created()) << "no client records database could be made";
        relay_ = std::make_unique<support::TcpRelay>(kFirebirdPort);
        cups_.AddCaptureQueue("Etiquetas");
        cups_.SetDefault("Etiquetas");
        // The simulator declines an amount of 99.99, which the "declined" payment uses.
        simulator_ = std::make_unique<tefsupport::GpSimulator>(
            std::vector<std::string>{"--decline-amount", "99.99"});
        // TMPDIR points into the test folder, so the program's temporary files stay there.
        fs::create_directory(dir_.path() / "tmp");
        Program::Environment environment = cups_.Environment();
        environment.emplace_back("TMPDIR", (dir_.path() / "tmp").string());
        // The configuration lines are CRLF-separated; the port is the relay's, not kFirebirdPort.
        const std::string firebird = "Server=127.0.0.1\r\nPort=" + std::to_string(relay_->Port()) +
                                     "\r\n" + database_.KorvelLine();
        // The receipt printer writes to cupom.prn in the test folder.
        const std::string sections = "[TEF]\r\nPATH=" + simulator_->Pasta() +
                                     "\r\nPATH_GP=\r\nESPERA_SLEEP=10\r\nESPERA_STS=5\r\n"
                                     "ESPERA_MENSAGEM=0\r\n[POS_PRINTER]\r\nPORTA=FILE:" +
                                     dir_.File("cupom.prn") + "\r\nCOLUNAS=48\r\n";
        program_.emplace(dir_, environment, firebird, sections);
        // On failure the program's output explains why it never listened.
        ASSERT_TRUE(program_->WaitForPort()) << program_->Output();
    }

    // Every exchange is recorded, even one with no answer, so the checker sees all of them.
    // EXPECT_NE lets the run go on after a silent request.
    Exchange Run(Request request) {
        Exchange exchange = Send(request);
        EXPECT_NE(exchange.status, 0u) << request.name << ": no answer\n" << program_->Output();
        exchanges_.push_back(exchange);
        return exchange;
    }

    // Members are destroyed in reverse order, so program_ goes before the simulator, CUPS, relay
    // and database it uses.
    ProgramDatabase database_;
    std::unique_ptr<support::TcpRelay> relay_;
    support::PrivateCups cups_;
    std::unique_ptr<tefsupport::GpSimulator> simulator_;
    support::TempDir dir_;
    std::optional<Program> program_;
    std::vector<Exchange> exchanges_;
};

TEST_F(ContractTest, EveryAnswerIsDescribed) {
    // 90 characters plus an index keeps each name below the 101 used for "too long". Twelve such
    // clients push the list over 1 KiB.
    const std::string longName(90, 'N');

    // The welcome page, authentication and the session, CORS.
    const Exchange welcome = Run({"welcome page", "GET", "/api/", WithAuth()});
    Run({"no credentials", "GET", "/api/"});
    Run({"no credentials, HTML preferred", "GET", "/api/clientes", {{"Accept", "text/html"}}});
    Run({"wrong password", "GET", "/api/", {{"Authorization", "Basic dXNlcjo4NTM="}}});
    Run({"scheme in lower case", "GET", "/api/", {{"Authorization", "basic dXNlcjo4NTI="}}});
    const std::string cookie = HeaderOf(welcome, "Set-Cookie");
    ASSERT_FALSE(cookie.empty());
    Run({"session cookie only", "GET", "/api/", {{"Cookie", cookie.substr(0, cookie.find(';'))}}});
    Run({"preflight", "OPTIONS", "/api/clientes", {{"Origin", "http://caixa"}}});
    Run({"preflight elsewhere", "OPTIONS", "/qualquer/coisa"});

    // Clients: created, listed (compressed when asked, the list being over 1 KiB), read,
    // updated, deleted, also through the method override.
    for (int i = 0; i < 12; ++i) {
        Run({"new client", "POST", "/api/clientes", Json(),
             R"({"Nome":")" + longName + std::to_string(i) +
                 R"(","Cgc":"12.345.678/0001-90","Ie":"ISENTO"})"});
    }
    Run({"new client, no type", "POST", "/api/clientes", WithAuth(), R"({"Nome":"Sem Tipo"})"});
    const Exchange list = Run({"list", "GET", "/api/clientes", WithAuth()});
    Run({"list, gzip", "GET", "/api/clientes", WithAuth({{"Accept-Encoding", "br, gzip"}})});
    Run({"list, deflate", "GET", "/api/clientes", WithAuth({{"Accept-Encoding", "deflate"}})});
    // Both keys are looked up in the uncompressed list; only id is checked for being found.
    const std::string id = RegistroOf(list.body, longName + "0");
    const std::string other = RegistroOf(list.body, longName + "1");
    ASSERT_FALSE(id.empty()) << list.body;
    Run({"one client", "GET", "/api/clientes/" + id, WithAuth()});
    Run({"unknown client", "GET", "/api/clientes/987654", WithAuth()});
    Run({"empty key", "GET", "/api/clientes/", WithAuth()});
    Run({"update", "PUT", "/api/clientes", Json(),
         R"({"Registro":")" + id + R"(","Nome":"Maria","Cgc":"","Ie":""})"});
    Run({"update, name too long", "PUT", "/api/clientes", Json(),
         R"({"Registro":")" + id + R"(","Nome":")" + std::string(101, 'x') + R"("})"});
    Run({"new client, name too long", "POST", "/api/clientes", Json(),
         R"({"Nome":")" + std::string(101, 'x') + R"("})"});
    Run({"delete", "DELETE", "/api/clientes/" + id, WithAuth()});
    Run({"delete through the override", "POST", "/api/clientes/" + other,
         WithAuth({{"X-HTTP-Method-Override", "DELETE"}})});
    Run({"delete without key", "DELETE", "/api/clientes/", WithAuth()});

    // Bodies the engine refuses.
    Run({"empty body", "POST", "/api/clientes", Json()});
    Run({"not JSON", "POST", "/api/clientes", Json(), "{\"Nome\":"});
    Run({"an array", "POST", "/api/tef", Json(), "[1,2]"});
    Run({"wrong member type", "POST", "/api/tef", Json(), R"({"Token":"t","Valor":"10"})"});
    Run({"unsupported content type", "POST", "/api/print",
         WithAuth({{"Content-Type", "text/plain"}}), R"({"Nome":"x"})"});
    Run({"unknown override", "GET", "/api/", WithAuth({{"X-HTTP-Method-Override", "FETCH"}})});
    // Announces 5 MiB + 1 bytes but sends no body.
    Run({"too large", "POST", "/api/print", Json(), {}, 5 * 1024 * 1024 + 1});
    {
        // Its size known only once read.
        const std::size_t size = 5 * 1024 * 1024 + 1;
        // The chunk size is written in hexadecimal: 5242881 is 500001.
        std::ostringstream chunk;
        chunk << std::hex << size << "\r\n" << std::string(size, ' ') << "\r\n0\r\n\r\n";
        std::vector<Header> headers = Json();
        // This header stops Send from adding a Content-Length.
        headers.push_back({"Transfer-Encoding", "chunked"});
        Run({"too large, chunked", "POST", "/api/print", headers, chunk.str()});
    }
    Run({"unknown transfer coding", "POST", "/api/print", WithAuth({{"Transfer-Encoding", "gzip"}}),
         "x"});
    Run({"header too large", "GET", "/api/",
         WithAuth({{"X-Preenchimento", std::string(70000, 'x')}})});

    // No route.
    Run({"no trailing slash", "GET", "/api", WithAuth()});
    Run({"unknown path, plain text", "GET", "/nada", WithAuth({{"Accept", "text/plain"}})});
    Run({"method without action", "PATCH", "/api/clientes", WithAuth()});
    Run({"payment route read", "GET", "/api/tef", WithAuth()});

    // Payments.
    Run({"approved", "POST", "/api/tef", Json(),
         R"({"Token":"tok-1","NumeroNf":"123456","Valor":25.90})"});
    Run({"test amount", "POST", "/api/tef", Json(),
         R"({"Token":"tok-2","NumeroNf":"123457","Valor":1.11})"});
    Run({"declined", "POST", "/api/tef", Json(),
         R"({"Token":"tok-3","NumeroNf":"123458","Valor":99.99})"});
    Run({"no token", "POST", "/api/tef", Json(), R"({"NumeroNf":"1","Valor":10})"});
    Run({"no amount", "POST", "/api/tef", Json(), R"({"Token":"tok-4","NumeroNf":"1"})"});
    Run({"approved payment asked for", "GET", "/api/tef/123456", WithAuth()});
    Run({"declined payment asked for", "GET", "/api/tef/123458", WithAuth()});
    Run({"refused payment asked for", "GET", "/api/tef/1", WithAuth()});
    Run({"unknown payment", "GET", "/api/tef/999999", WithAuth()});

    // Labels.
    Run({"label", "POST", "/api/print", Json(), R"({"Nome":"Pão de Queijo","Descricao":"R$ 1"})"});
    // Once the queue refuses jobs, the next label must fail.
    cups_.Reject("Etiquetas");
    Run({"label refused", "POST", "/api/print", Json(), R"({"Nome":"Pão"})"});

    // Every registered route, as the program answers it.
    for (const Request& request : EveryRoute()) {
        // These run after the data exists, with key 0 and no body, so their answers are whatever
        // the routes give such requests.
        Run(request);
    }

    // The database goes away.
    relay_->Cut();
    // After Cut, each database route must answer without its database.
    Run({"list, no database", "GET", "/api/clientes", WithAuth()});
    Run({"one client, no database", "GET", "/api/clientes/1", WithAuth()});
    Run({"new client, no database", "POST", "/api/clientes", Json(), R"({"Nome":"X"})"});

    // The recording goes in the test folder, one JSON line per exchange in the order sent.
    const std::string file = dir_.File("exchanges.jsonl");
    {
        std::string lines;
        for (const Exchange& exchange : exchanges_) {
            lines += ToJsonLine(exchange);
        }
        support::WriteFile(file, lines);
    }
    const auto [status, output] = Check(file);
    EXPECT_EQ(status, 0) << output;
    // On failure the checker's output is already in the expectation message; on success it is
    // printed for the log.
    if (status == 0) {
        std::cout << output;
    }
}

}  // namespace
