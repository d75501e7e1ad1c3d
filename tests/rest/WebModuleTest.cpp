/*
 * Tests the web module by calling Handle directly, with no server or sockets. The tests check the
 * request size limit at and just above its bound, and check that the payment and printing routes
 * decode the JSON body, pass the record to the services given to the module, and render what those
 * services return.
 */
#include <gtest/gtest.h>

#include <string>

#include "http/SessionStore.h"
#include "rest/TMyWebModule.h"
#include "support/HttpClient.h"

namespace {

namespace http = boost::beast::http;

// Builds an HTTP/1.1 POST that carries valid credentials; prepare_payload sets Content-Length from
// the body.
web::Request Post(const std::string& target, std::string body) {
    web::Request request{http::verb::post, target, 11};
    request.set(http::field::authorization, support::kGoodAuthorization);
    request.body() = std::move(body);
    request.prepare_payload();
    return request;
}

// A body that grew past the limit while it was read is refused before anything else runs.
TEST(TMyWebModule, BodyOverTheLimitAfterReading) {
    web::SessionStore sessions;
    TMyWebModule module({}, sessions);
    web::Request request{http::verb::post, "/api/print", 11};
    // The body is set without prepare_payload, so no header announces its size and only the
    // module's own check of the body can refuse it.
    request.body() = std::string(web::kMaxRequestSize + 1, ' ');
    const web::Response response = module.Handle(request);
    EXPECT_EQ(response.result_int(), 413u);
    EXPECT_EQ(response.body(), "Request size exceeded the max allowed size [5120 KiB] (2)");
    // A refused request gets no CORS header.
    EXPECT_EQ(response.find("Access-Control-Allow-Origin"), response.end());
}

TEST(TMyWebModule, BodyAtTheLimitGoesOn) {
    web::SessionStore sessions;
    TMyWebModule module({}, sessions);
    web::Request request{http::verb::options, "/api/print", 11};
    request.body() = std::string(web::kMaxRequestSize, ' ');
    // A body of exactly kMaxRequestSize passes, so the limit counts as allowed, and OPTIONS
    // answers 200.
    EXPECT_EQ(module.Handle(request).result_int(), 200u);
}

// The controllers call the services the module was given, with the decoded record, and render
// what they return.
TEST(TMyWebModule, PaymentsAndLabelsReachTheServicesItWasGiven) {
    TOrdemTef paid;
    std::string printed;
    rest::Services services;
    services.Pagar = [&](const TOrdemTef& ordem) {
        paid = ordem;
        return TRetornoTef{true, "Aprovada", "REDE", "123", "A1"};
    };
    services.Imprimir = [&](const std::string& linha1, const std::string& linha2,
                            rest::Preview preview) {
        printed = linha1 + "|" + linha2 + (preview == rest::Preview::No ? "|printer" : "|screen");
        return TRetorno{"OK", "Concluido!"};
    };
    web::SessionStore sessions;
    TMyWebModule module(services, sessions);

    // Valor 10.5 is checked below as Currency::Parse("10.5"), so the decimal is decoded as a
    // currency value.
    web::Request pagar = Post("/api/tef", R"({"Token":"t","NumeroNf":"55","Valor":10.5})");
    EXPECT_EQ(module.Handle(pagar).body(),
              R"({"Status":true,"Mensagem":"Aprovada","Rede":"REDE","NSU":"123","cAut":"A1"})");
    EXPECT_EQ(paid.Token, "t");
    EXPECT_EQ(paid.NumeroNf, "55");
    EXPECT_EQ(paid.Valor, Currency::Parse("10.5"));

    web::Request imprimir = Post("/api/print", R"({"Nome":"Ana","Descricao":"Caixa 2"})");
    EXPECT_EQ(module.Handle(imprimir).body(), R"({"Status":"OK","Mensagem":"Concluido!"})");
    // Preview::No gives "|printer", so the print route asks for printing without a preview.
    EXPECT_EQ(printed, "Ana|Caixa 2|printer");
}

}  // namespace
