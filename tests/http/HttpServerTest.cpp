#include "UnderWine.h"
#include "http/HttpServer.h"
#include "http/HttpServerOptions.h"
#include "http/WebModule.h"
#include "support/Eventually.h"
#include "support/HttpClient.h"

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

using ClientResponse = support::Reply;

// Lets a test hold requests inside the web module and release them when it chooses.
class Gate {
  public:
    void Enter() {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        // Bounded, so a broken server fails the test instead of hanging it.
        changed_.wait_for(lock, 60s, [&] { return open_; });
    }
    // Counts an entry without waiting.
    void Count() {
        std::lock_guard lock(mutex_);
        ++entered_;
        changed_.notify_all();
    }
    void WaitEntered(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 60s, [&] { return entered_ >= count; });
        ASSERT_GE(entered_, count);
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

// Echoes "METHOD target" and the body; "/size" answers the body's length, "/throw" fails and
// "/hold" waits at the gate.
class EchoModule : public web::WebModule {
  public:
    explicit EchoModule(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}

    web::Response Handle(web::Request& req) override {
        const std::string target(req.target());
        if (target == "/throw") {
            throw std::runtime_error("Falha ao gravar o registro");
        }
        if (target == "/hold") {
            gate_->Enter();
        }
        if (target == "/big") {
            gate_->Count();
            web::Response res{http::status::ok, 11};
            res.body().assign(1024 * 1024, 'b');
            return res;
        }
        web::Response res{http::status::ok, 11};
        res.set(http::field::content_type, "text/plain");
        res.body() = target == "/size"
                         ? std::to_string(req.body().size())
                         : std::string(req.method_string()) + " " + target + "\n" + req.body();
        return res;
    }

    // "/screened" is refused from its header alone, as a request without credentials would be.
    std::optional<web::Response> Screen(web::Request& header) override {
        if (header.target() != "/screened") {
            return std::nullopt;
        }
        web::Response res{http::status::unauthorized, 11};
        res.body() = "refused";
        return res;
    }

  private:
    std::shared_ptr<Gate> gate_;
};

// A plain HTTP client over one connection.
using Client = support::HttpConnection;

bool MachineHasIpv6() {
    net::io_context io;
    tcp::acceptor acceptor(io);
    boost::system::error_code ec;
    acceptor.open(tcp::v6(), ec);
    if (!ec) {
        acceptor.bind({net::ip::address_v6::loopback(), 0}, ec);
    }
    return !ec;
}

class HttpServerTest : public ::testing::Test {
  protected:
    void TearDown() override {
        gate_->Open();
        server_.reset();
        // Every connection thread ends once its server has stopped and its request is done.
        EXPECT_TRUE(ConnectionThreadsEnd());
    }

    static bool ConnectionThreadsEnd() {
        return support::Eventually([] { return web::LiveServerThreads() == 0; });
    }

    // Starts the server on a free loopback port. Unless the test sets its own, the server lets
    // idle connections wait longer than a client waits for an answer (support::kPatience): a
    // connection closed for being idle would pass for one closed for the reason under test.
    void Start(const web::HttpServerOptions& options = {}) { Start(Echo(), options); }
    void Start(web::WebModuleFactory webModuleClass, web::HttpServerOptions options = {}) {
        if (options.readTimeout == web::HttpServerOptions{}.readTimeout) {
            options.readTimeout = 2 * support::kPatience;
        }
        server_ = std::make_unique<web::HttpServer>(std::move(webModuleClass), options);
        server_->SetDefaultPort(0);
        server_->AddBinding("127.0.0.1");
        server_->SetActive(true);
    }

    int Port() const { return server_->BoundPort(); }
    web::WebModuleFactory Echo() const {
        return [gate = gate_] { return std::make_unique<EchoModule>(gate); };
    }

    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    std::unique_ptr<web::HttpServer> server_;
};

std::string Chunked(std::size_t chunks, std::size_t chunkSize, std::size_t lastChunk) {
    std::string body;
    const auto chunk = [&](std::size_t size) {
        char head[32];
        std::snprintf(head, sizeof head, "%zx\r\n", size);
        body += head;
        body.append(size, 'x');
        body += "\r\n";
    };
    for (std::size_t i = 0; i < chunks; ++i) {
        chunk(chunkSize);
    }
    if (lastChunk > 0) {
        chunk(lastChunk);
    }
    return body + "0\r\n\r\n";
}

TEST_F(HttpServerTest, StartsStopsAndRestarts) {
    web::HttpServer server(Echo());
    EXPECT_EQ(server.DefaultPort(), 5201);
    EXPECT_FALSE(server.Active());

    Start();
    EXPECT_TRUE(server_->Active());
    const int first = Port();
    ASSERT_GT(first, 0);
    {
        Client client(first);
        const auto res = client.Get("/echo");
        EXPECT_EQ(res.result(), http::status::ok);
        EXPECT_EQ(res.body(), "GET /echo\n");
        EXPECT_EQ(res.count(http::field::server), 0u);
    }

    server_->SetActive(false);
    EXPECT_FALSE(server_->Active());
    EXPECT_THROW(Client{first}, boost::system::system_error);

    server_->SetActive(true);
    EXPECT_TRUE(server_->Active());
    Client again(Port());
    EXPECT_EQ(again.Get("/again").body(), "GET /again\n");

    // Destroying an active server stops it: its port is free again.
    const int last = Port();
    server_.reset();
    net::io_context io;
    tcp::acceptor acceptor(io,
                           {net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(last)});
    EXPECT_TRUE(acceptor.is_open());
}

struct PortTakenCase {
    const char* name;
    const char* takerAddress;  // where another socket already listens
    const char* binding;       // empty: the wildcard start
};

void PrintTo(const PortTakenCase& c, std::ostream* os) {
    *os << c.name;
}

class PortTakenTest : public HttpServerTest, public ::testing::WithParamInterface<PortTakenCase> {};

TEST_P(PortTakenTest, FailsWithTheReasonAndStaysInactive) {
    net::io_context io;
    tcp::acceptor taker(io, {net::ip::make_address(GetParam().takerAddress), 0});
    const int port = taker.local_endpoint().port();

    web::HttpServer server(Echo());
    server.SetDefaultPort(port);
    if (*GetParam().binding != '\0') {
        server.AddBinding(GetParam().binding);
    }
    try {
        server.SetActive(true);
        FAIL() << "started on a port that is taken";
    } catch (const web::EServerError& e) {
        EXPECT_NE(std::string(e.what()).find(std::to_string(port)), std::string::npos) << e.what();
        // The system's own words for a port in use ("Address already in use" on Linux).
        const std::string inUse = boost::system::error_code(net::error::address_in_use).message();
        EXPECT_NE(std::string(e.what()).find(inUse), std::string::npos) << e.what();
    }
    EXPECT_FALSE(server.Active());
    EXPECT_EQ(server.BoundPort(), 0);
}

INSTANTIATE_TEST_SUITE_P(Server, PortTakenTest,
                         ::testing::Values(PortTakenCase{"SameAddress", "127.0.0.1", "127.0.0.1"},
                                           PortTakenCase{"Ipv4WildcardUnderWildcard", "0.0.0.0",
                                                         ""},
                                           PortTakenCase{"LoopbackUnderWildcard", "127.0.0.1", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpServerTest, RejectsAnAddressThatIsNotOne) {
    web::HttpServer server(Echo());
    server.SetDefaultPort(0);
    server.AddBinding("not-an-address");
    EXPECT_THROW(server.SetActive(true), web::EServerError);
    EXPECT_FALSE(server.Active());
    EXPECT_THROW(server.SetDefaultPort(70000), web::EServerError);
}

TEST_F(HttpServerTest, WildcardStartAnswersIpv4AndIpv6) {
    server_ = std::make_unique<web::HttpServer>(Echo());
    server_->SetDefaultPort(0);
    server_->SetActive(true);

    Client v4(Port(), "127.0.0.1");
    EXPECT_EQ(v4.Get("/v4").body(), "GET /v4\n");
    if (!MachineHasIpv6()) {
        GTEST_SKIP() << "no IPv6 on this machine";
    }
    Client v6(Port(), "::1");
    EXPECT_EQ(v6.Get("/v6").body(), "GET /v6\n");
}

TEST_F(HttpServerTest, KeepsTheConnectionForManyRequests) {
    Start();
    Client client(Port());
    for (int i = 0; i < 5; ++i) {
        const auto res = client.Get("/n" + std::to_string(i));
        EXPECT_EQ(res.body(), "GET /n" + std::to_string(i) + "\n");
        EXPECT_TRUE(res.keep_alive());
    }
}

TEST_F(HttpServerTest, AnswersPipelinedRequestsInOrder) {
    Start();
    Client client(Port());
    client.Send(
        "GET /first HTTP/1.1\r\nHost: x\r\n\r\n"
        "POST /second HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nbody"
        "GET /third HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(client.Read().body(), "GET /first\n");
    EXPECT_EQ(client.Read().body(), "POST /second\nbody");
    const auto last = client.Read();
    EXPECT_EQ(last.body(), "GET /third\n");
    EXPECT_FALSE(last.keep_alive());
    EXPECT_TRUE(client.ClosedByServer());
}

struct BodySizeCase {
    const char* name;
    std::string request;
    http::status status;
    std::string body;
    bool closed;
};

void PrintTo(const BodySizeCase& c, std::ostream* os) {
    *os << c.name;
}

class BodySizeTest : public HttpServerTest, public ::testing::WithParamInterface<BodySizeCase> {};

TEST_P(BodySizeTest, RefusesBodiesOverTheLimit) {
    Start();
    Client client(Port());
    client.Send(GetParam().request);
    const auto res = client.Read();
    EXPECT_EQ(res.result(), GetParam().status);
    EXPECT_EQ(res.body(), GetParam().body);
    if (GetParam().closed) {
        EXPECT_TRUE(client.ClosedByServer());  // the rest of the body was never read
    } else {
        EXPECT_EQ(client.Get("/next").result(), http::status::ok);
    }
}

const std::string kChunkedHeader =
    "POST /size HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kChunksInLimit = web::kMaxRequestSize / kChunk;

INSTANTIATE_TEST_SUITE_P(
    Server, BodySizeTest,
    ::testing::Values(
        // The declared size alone is refused: the body is never sent.
        BodySizeCase{"DeclaredOneByteOver",
                     "POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 5242881\r\n\r\n",
                     http::status::payload_too_large,
                     "Request size exceeded the max allowed size [5120 KiB] (1)", true},
        BodySizeCase{"DeclaredExactly",
                     "POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 5242880\r\n\r\n" +
                         std::string(web::kMaxRequestSize, 'x'),
                     http::status::ok, "5242880", false},
        BodySizeCase{"ChunkedOneByteOver", kChunkedHeader + Chunked(kChunksInLimit, kChunk, 1),
                     http::status::payload_too_large,
                     "Request size exceeded the max allowed size [5120 KiB] (2)", true},
        BodySizeCase{"ChunkedExactly", kChunkedHeader + Chunked(kChunksInLimit, kChunk, 0),
                     http::status::ok, "5242880", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpServerTest, AnswersHeadWithTheHeaderOnly) {
    Start();
    Client client(Port());
    client.Send(http::verb::head, "/echo");
    const auto head = client.ReadHead();
    EXPECT_EQ(head.result(), http::status::ok);
    EXPECT_EQ(head[http::field::content_length],
              std::to_string(std::string("HEAD /echo\n").size()));
    // No body bytes followed the header: the next answer on the connection is intact.
    EXPECT_EQ(client.Get("/after").body(), "GET /after\n");
}

TEST_F(HttpServerTest, AnswersContinueBeforeReadingTheBody) {
    Start();
    Client client(Port());
    client.Send(
        "POST /size HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(client.Read().result(), http::status::continue_);
    client.Send("abc");
    EXPECT_EQ(client.Read().body(), "3");
}

TEST_F(HttpServerTest, AnErrorInTheModuleIsA500WithItsMessage) {
    Start();
    Client client(Port());
    const auto res = client.Get("/throw");
    EXPECT_EQ(res.result(), http::status::internal_server_error);
    EXPECT_EQ(res.body(), "Falha ao gravar o registro");
    // The same connection and the server go on serving.
    EXPECT_EQ(client.Get("/after").body(), "GET /after\n");
}

TEST_F(HttpServerTest, NoWebModuleClassIsA500) {
    Start(web::WebModuleFactory{});
    Client client(Port());
    EXPECT_EQ(client.Get("/").result(), http::status::internal_server_error);
}

struct MalformedCase {
    const char* name;
    std::string request;
    http::status status;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

// A POST with the transfer coding `coding` whose body is a whole request of its own.
std::string WithCoding(const std::string& coding) {
    return "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: " + coding +
           "\r\n\r\n0\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
}

class MalformedTest : public HttpServerTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedTest, AnswersAnErrorAndCloses) {
    Start();
    Client client(Port());
    client.Send(GetParam().request);
    EXPECT_EQ(client.Read().result(), GetParam().status);
    EXPECT_TRUE(client.ClosedByServer());
    Client next(Port());
    EXPECT_EQ(next.Get("/next").result(), http::status::ok);
}

INSTANTIATE_TEST_SUITE_P(
    Server, MalformedTest,
    ::testing::Values(
        MalformedCase{"NotHttp", "this is not http\r\n\r\n", http::status::bad_request},
        MalformedCase{"HeaderWithoutColon", "GET / HTTP/1.1\r\nHost x\r\n\r\n",
                      http::status::bad_request},
        MalformedCase{"ContentLengthNotANumber",
                      "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n",
                      http::status::bad_request},
        MalformedCase{"TwoContentLengths",
                      "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
                      http::status::bad_request},
        MalformedCase{"BadChunk",
                      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n",
                      http::status::bad_request},
        // Any transfer coding but chunked alone: the body must not be run as the next request.
        MalformedCase{"TransferCodingGzip", WithCoding("gzip"), http::status::bad_request},
        MalformedCase{"TransferCodingXchunked", WithCoding("xchunked"), http::status::bad_request},
        MalformedCase{"ChunkedThenGzip", WithCoding("chunked, gzip"), http::status::bad_request},
        MalformedCase{"GzipThenChunked", WithCoding("gzip, chunked"), http::status::bad_request},
        MalformedCase{"TwoTransferEncodingFields",
                      WithCoding("chunked\r\nTransfer-Encoding: chunked"),
                      http::status::bad_request},
        MalformedCase{"HugeHeader",
                      "GET / HTTP/1.1\r\nX-Big: " + std::string(70 * 1024, 'a') + "\r\n\r\n",
                      http::status::request_header_fields_too_large}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpServerTest, AClientThatLeavesMidRequestCostsNothing) {
    Start();
    Client steady(Port());
    const std::vector<std::string> halves = {
        "GET /half-header HTTP/1.1\r\nHost:",
        "POST /half-body HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nonly a part",
        "POST /half-chunk HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc",
    };
    for (const auto& half : halves) {
        Client leaving(Port());
        leaving.Send(half);
        leaving.Close();
        EXPECT_EQ(steady.Get("/steady").body(), "GET /steady\n");
    }
}

TEST_F(HttpServerTest, ClosesAConnectionThatStaysSilent) {
    web::HttpServerOptions options;
    options.readTimeout = 100ms;
    Start(options);
    Client idle(Port());
    EXPECT_TRUE(idle.ClosedByServer());
    Client halfway(Port());
    halfway.Send("GET / HTTP/1.1\r\n");
    EXPECT_TRUE(halfway.ClosedByServer());
}

TEST_F(HttpServerTest, AHeldRequestDelaysNoOtherRequest) {
    Start();
    Client held(Port());
    held.Send(http::verb::get, "/hold");
    gate_->WaitEntered(1);

    Client other(Port());
    EXPECT_EQ(other.Get("/other").body(), "GET /other\n");

    gate_->Open();
    EXPECT_EQ(held.Read().body(), "GET /hold\n");
}

// True once nothing accepts connections on the port any more.
bool StopsListening(int port) {
    return support::Eventually([&] {
        try {
            Client probe(port);
        } catch (const boost::system::system_error&) {
            return true;
        }
        return false;
    });
}

TEST_F(HttpServerTest, AStopLetsTheRequestInProgressFinishAndAnswersIt) {
    Start();
    Client held(Port());
    held.Send(http::verb::get, "/hold");
    gate_->WaitEntered(1);
    Client idle(Port());

    const int port = Port();  // the server is the stopper's from here on
    std::thread stopper([&] { server_->SetActive(false); });
    EXPECT_TRUE(StopsListening(port));   // no new connections meanwhile
    EXPECT_TRUE(idle.ClosedByServer());  // nor new requests
    gate_->Open();
    const auto answer = held.Read();
    EXPECT_EQ(answer.body(), "GET /hold\n");
    EXPECT_FALSE(answer.keep_alive());  // the last answer on the connection says so
    EXPECT_TRUE(held.ClosedByServer());
    stopper.join();
    EXPECT_FALSE(server_->Active());
}

TEST_F(HttpServerTest, AStopEndsARequestThatOutlastsItsGrace) {
    web::HttpServerOptions options;
    options.stopGrace = 200ms;
    Start(options);
    Client held(Port());
    held.Send(http::verb::get, "/hold");
    gate_->WaitEntered(1);

    server_->SetActive(false);  // returns although the request is still in the module
    EXPECT_FALSE(server_->Active());
    EXPECT_TRUE(held.ClosedByServer());

    server_->SetActive(true);
    Client after(Port());
    EXPECT_EQ(after.Get("/after").body(), "GET /after\n");
    // TearDown releases the held request and waits for its thread to end.
}

TEST_F(HttpServerTest, StopsPromptlyWhileAClientDoesNotRead) {
    if (httptest::UnderWine()) {
        GTEST_SKIP() << "under Wine 8 a socket closed by the stop does not end a send its peer "
                        "never reads, and the stop waits for it (seen here; not checked on "
                        "Windows itself)";
    }
    web::HttpServerOptions options;
    options.stopGrace = 200ms;
    Start(options);
    Client reader(Port());
    std::string requests;
    for (int i = 0; i < 32; ++i) {
        requests += "GET /big HTTP/1.1\r\nHost: x\r\n\r\n";
    }
    reader.Send(requests);  // and never reads the 32 MiB of answers
    gate_->WaitEntered(3);

    server_->SetActive(false);  // returns although the connection thread is stuck writing
    EXPECT_FALSE(server_->Active());
    EXPECT_TRUE(ConnectionThreadsEnd());  // while the client is still connected
}

TEST_F(HttpServerTest, RefusesRequestsBeyondTheLimit) {
    web::HttpServerOptions options;
    options.maxRequestsInProgress = 1;
    Start(options);
    Client held(Port());
    held.Send(http::verb::get, "/hold");
    gate_->WaitEntered(1);

    Client refused(Port());
    const auto res = refused.Get("/more");
    EXPECT_EQ(res.result(), http::status::service_unavailable);
    EXPECT_FALSE(res.body().empty());
    // The refusal of HEAD is its header alone.
    Client refusedHead(Port());
    refusedHead.Send(http::verb::head, "/more");
    const auto head = refusedHead.ReadHead();
    EXPECT_EQ(head.result(), http::status::service_unavailable);
    EXPECT_EQ(head[http::field::content_length], std::to_string(res.body().size()));

    gate_->Open();
    EXPECT_EQ(held.Read().body(), "GET /hold\n");
    EXPECT_EQ(refused.Get("/more").result(), http::status::ok);
    // No body bytes followed the header: the next answer on the connection is intact.
    EXPECT_EQ(refusedHead.Get("/after").body(), "GET /after\n");
}

TEST_F(HttpServerTest, ChunkedInAnyCaseIsStillRead) {
    Start();
    Client client(Port());
    client.Send("POST /size HTTP/1.1\r\nHost: x\r\nTransfer-Encoding:  Chunked \r\n\r\n" +
                Chunked(1, 5, 0));
    EXPECT_EQ(client.Read().body(), "5");
}

TEST_F(HttpServerTest, ClosesAConnectionWhoseHeaderTrickles) {
    web::HttpServerOptions options;
    options.headerTimeout = 300ms;
    Start(options);
    Client slow(Port());
    slow.Send("GET /slow HTTP/1.1\r\n");
    // One header line every 50 ms: never silent for long, but the block never ends.
    bool closed = false;
    for (int line = 0; line < 100 && !closed; ++line) {
        std::this_thread::sleep_for(50ms);
        try {
            slow.Send("X-Line-" + std::to_string(line) + ": a\r\n");
        } catch (const boost::system::system_error&) {
            closed = true;
        }
    }
    EXPECT_TRUE(closed || slow.ClosedByServer()) << "held for 5 s of header lines";
    Client next(Port());
    EXPECT_EQ(next.Get("/next").body(), "GET /next\n");
}

// However many connections wait, the server runs its socket threads, its standing workers and
// the watcher that gives starved requests a thread of their own (here never more than the
// standing ones). When a worker is still on its way back from a request, the next may start the
// second standing worker: the count is a bound, not an exact number.
TEST_F(HttpServerTest, IdleConnectionsHoldNoThreads) {
    web::HttpServerOptions options;
    options.socketThreads = 2;
    options.workerThreads = 2;
    options.maxRequestsInProgress = 2;
    Start(options);
    constexpr std::size_t kMostThreads = 2 + 2 + 1;
    Client first(Port());
    EXPECT_EQ(first.Get("/warm").result(), http::status::ok);
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<Client>(Port()));
    }
    Client real(Port());
    EXPECT_EQ(real.Get("/real").body(), "GET /real\n");
    EXPECT_LE(web::LiveServerThreads(), kMostThreads);
}

// The connections go to the socket threads in turn; the one that has waited longest among all of
// them makes room. A first connection in the middle of a request puts the longest waiting one on
// the second socket thread, and the first thread's longest waiting one is another.
TEST_F(HttpServerTest, AtTheBoundTheLongestIdleConnectionMakesRoom) {
    web::HttpServerOptions options;
    options.maxConnections = 5;
    options.socketThreads = 3;
    Start(options);
    Client busy(Port());
    busy.Send("GET /half HTTP/1.1\r\n");
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<Client>(Port()));
        // Answered, so the server has it in line behind the ones before.
        EXPECT_EQ(idle.back()->Get("/first").body(), "GET /first\n");
    }
    Client real(Port());
    EXPECT_EQ(real.Get("/real").body(), "GET /real\n");
    EXPECT_TRUE(idle.front()->ClosedByServer());
}

TEST_F(HttpServerTest, AtTheBoundWithEveryConnectionBusyANewOneIsRefusedAtOnce) {
    web::HttpServerOptions options;
    options.maxConnections = 4;
    Start(options);
    std::vector<std::unique_ptr<Client>> busy;
    for (int i = 0; i < 3; ++i) {
        busy.push_back(std::make_unique<Client>(Port()));
        busy.back()->Send("GET /half HTTP/1.1\r\n");  // in the middle of a request
    }
    busy.push_back(std::make_unique<Client>(Port()));
    busy.back()->Send(http::verb::get, "/hold");
    gate_->WaitEntered(1);

    Client refused(Port());
    const std::string answer = refused.ReadToEnd();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 ")) << answer;

    gate_->Open();
    EXPECT_EQ(busy.back()->Read().body(), "GET /hold\n");
    busy.back()->Close();
    busy.pop_back();
    // The bound freed a place: the server serves again.
    EXPECT_TRUE(support::Eventually([&] {
        try {
            return Client(Port()).Get("/later").result() == http::status::ok;
        } catch (const boost::system::system_error&) {
            return false;
        }
    }));
}

TEST_F(HttpServerTest, RequestsHeldBeyondTheStandingWorkersDelayNoOtherRequest) {
    web::HttpServerOptions options;
    options.workerThreads = 1;
    Start(options);
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<Client>(Port()));
        held.back()->Send(http::verb::get, "/hold");
    }
    gate_->WaitEntered(4);
    Client other(Port());
    EXPECT_EQ(other.Get("/other").body(), "GET /other\n");
    gate_->Open();
    for (auto& client : held) {
        EXPECT_EQ(client->Read().body(), "GET /hold\n");
    }
}

TEST_F(HttpServerTest, ABodyTheModuleRefusesFromTheHeaderIsNeverKept) {
    Start();
    Client client(Port());
    // Only the header: the answer comes without the body having been sent.
    client.Send("POST /screened HTTP/1.1\r\nHost: x\r\nContent-Length: 5242880\r\n\r\n");
    const auto refused = client.Read();
    EXPECT_EQ(refused.result(), http::status::unauthorized);
    EXPECT_EQ(refused.body(), "refused");
    // The body is read and dropped; the connection goes on.
    client.Send(std::string(web::kMaxRequestSize, 'x'));
    EXPECT_EQ(client.Get("/next").body(), "GET /next\n");
}

TEST_F(HttpServerTest, ARefusedBodyThatWaitsForContinueClosesTheConnection) {
    Start();
    Client client(Port());
    client.Send(
        "POST /screened HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n"
        "Expect: 100-continue\r\n\r\n");
    const auto refused = client.Read();
    EXPECT_EQ(refused.result(), http::status::unauthorized);
    EXPECT_FALSE(refused.keep_alive());
    EXPECT_TRUE(client.ClosedByServer());
}

}  // namespace
