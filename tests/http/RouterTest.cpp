/*
 * Tests the pieces a request passes through before a handler runs: the target is cut to a
 * normalized path, the path is matched against route patterns, the routing method is taken from
 * the verb or an override header, and a response encoding is picked from Accept-Encoding. Each
 * table-driven test streams its input after a failed expectation, so the failing case is named.
 */
#include "http/Router.h"

#include <gtest/gtest.h>

#include "http/CompressionMiddleware.h"
#include "http/EMVCException.h"

namespace {

using web::MatchRoute;
using web::NormalizeRequestPath;

// Query and scheme with host are cut off, and the path is decoded then re-encoded: a stray percent
// becomes %25, a raw space %20, and an encoded slash turns into a real one, while dot segments
// stay as they are.
TEST(NormalizeRequestPath, TrimsPrefixesAndEncodes) {
    const struct {
        const char* target;
        const char* path;
    } cases[] = {
        {"", "/"},
        {"   ", "/"},
        {"api/", "/api/"},
        {"/api/?x=1", "/api/"},
        {"http://host:5201/api/clientes?a", "/api/clientes"},
        {"/api/clientes/%20", "/api/clientes/"},  // decoded, then trimmed
        {"/api/clientes/Jos%C3%A9", "/api/clientes/Jos%C3%A9"},
        {"/api/clientes/José", "/api/clientes/Jos%C3%A9"},
        {"/api/clientes/a b", "/api/clientes/a%20b"},
        {"/api/clientes/100%", "/api/clientes/100%25"},
        {"/api/clientes/%zz", "/api/clientes/%25zz"},
        {"/api/clientes/a%2Fb", "/api/clientes/a/b"},
        {"/api/./..", "/api/./.."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeRequestPath(c.target), c.path) << c.target;
    }
}

// Literal segments compare without regard to case, but a trailing slash must be present on both
// sides or neither.
TEST(MatchRoute, LiteralPartsIgnoreCaseAndTrailingSlashMatters) {
    EXPECT_TRUE(MatchRoute("/api/clientes", "/API/Clientes"));
    EXPECT_FALSE(MatchRoute("/api/clientes", "/api/clientes/"));
    EXPECT_FALSE(MatchRoute("/api/", "/api"));
    EXPECT_TRUE(MatchRoute("/api/", "/api/"));
}

// The ($id) placeholder takes one whole segment, even an empty one, and hands it back decoded; a
// further slash after it means no match.
TEST(MatchRoute, IdIsAnyRunWithoutSlashAndIsDecoded) {
    const struct {
        const char* path;  // as NormalizeRequestPath gives it
        const char* id;    // nullptr: no match
    } cases[] = {
        {"/api/clientes/7", "7"},
        {"/api/clientes/", ""},
        {"/api/clientes/Jos%C3%A9", "José"},
        {"/api/clientes/100%25", "100%"},
        {"/api/clientes/a%20b", "a b"},
        {"/api/clientes/..", ".."},
        {"/api/clientes/%27%22%40%5B%5D%7B%7D%28%29%3D%3B%26%23.%3A%21_%2C-%24",
         "'\"@[]{}()=;&#.:!_,-$"},
        {"/api/clientes/a/b", nullptr},
        {"/api/clientes/7/", nullptr},
        {"/api/clientesX", nullptr},
    };
    for (const auto& c : cases) {
        const auto params = MatchRoute("/api/clientes/($id)", c.path);
        if (c.id == nullptr) {
            EXPECT_FALSE(params) << c.path;
        } else {
            ASSERT_TRUE(params) << c.path;
            EXPECT_EQ(params->at("id"), c.id) << c.path;
        }
    }
}

TEST(RoutingMethod, OverrideMustNameAKnownMethodExactly) {
    // Version 11 is how Beast writes HTTP/1.1.
    web::Request request{boost::beast::http::verb::post, "/", 11};
    EXPECT_EQ(web::RoutingMethod(request), web::HttpMethod::Post);
    // An empty override is ignored, so the request still routes as its own verb.
    request.set("X-HTTP-Method-Override", "");
    EXPECT_EQ(web::RoutingMethod(request), web::HttpMethod::Post);
    request.set("X-HTTP-Method-Override", "DELETE");
    EXPECT_EQ(web::RoutingMethod(request), web::HttpMethod::Delete);
    request.set("X-HTTP-Method-Override", "delete");
    try {
        web::RoutingMethod(request);
        // Reached only if the lowercase override failed to throw, since method names must match
        // exactly.
        FAIL();
    } catch (const EMVCException& e) {
        EXPECT_STREQ(e.what(), "Unknown HTTP method [delete]");
    }
}

// Names are trimmed and compared without case, empty items are skipped, unsupported ones like br
// are passed over, and an item carrying a parameter such as q=1 is not taken.
TEST(ChooseEncoding, FirstAcceptableItemInTheClientsOrder) {
    using web::ContentEncoding;
    const struct {
        const char* header;
        std::optional<ContentEncoding> chosen;
    } cases[] = {
        {"deflate, gzip", ContentEncoding::Deflate},
        {"gzip, deflate", ContentEncoding::Gzip},
        {" GZip ", ContentEncoding::Gzip},
        {"br, deflate", ContentEncoding::Deflate},
        {"br", std::nullopt},
        {"", std::nullopt},
        {"gzip;q=1", std::nullopt},
        {"identity,,gzip", ContentEncoding::Gzip},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(web::ChooseEncoding(c.header), c.chosen) << c.header;
    }
}

}  // namespace
