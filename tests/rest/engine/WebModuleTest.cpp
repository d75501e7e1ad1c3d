/*
 * Checks that the web module refuses a request body past kMaxRequestSize and still handles one of
 * exactly that size. Also checks the session store's ids, how it makes room at capacity by
 * evicting the least recently used session, and how it drops sessions after an hour unused. Each
 * test builds its own module or store, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "rest/SessionStore.h"
#include "rest/TMyWebModule.h"

namespace {

namespace http = boost::beast::http;

// A body that grew past the limit while it was read is refused before anything else runs.
TEST(TMyWebModule, BodyOverTheLimitAfterReading) {
    TMyWebModule module;
    rest::Request request{http::verb::post, "/api/print", 11};
    // One byte past kMaxRequestSize. The refusal is a 413 with its own message and carries no
    // Access-Control-Allow-Origin header.
    request.body() = std::string(rest::kMaxRequestSize + 1, ' ');
    const rest::Response response = module.Handle(request);
    EXPECT_EQ(response.result_int(), 413u);
    EXPECT_EQ(response.body(), "Request size exceeded the max allowed size [5120 KiB] (2)");
    EXPECT_EQ(response.find("Access-Control-Allow-Origin"), response.end());
}

TEST(TMyWebModule, BodyAtTheLimitGoesOn) {
    TMyWebModule module;
    rest::Request request{http::verb::options, "/api/print", 11};
    // Exactly kMaxRequestSize bytes passes the size check, so the limit is inclusive and the
    // OPTIONS request goes on to a 200.
    request.body() = std::string(rest::kMaxRequestSize, ' ');
    EXPECT_EQ(module.Handle(request).result_int(), 200u);
}

TEST(SessionStore, IdsAreLongRandomHex) {
    rest::SessionStore store;
    const std::string a = store.Create("user");
    const std::string b = store.Create("user");
    EXPECT_EQ(a.size(), 32u);
    // Each id is 32 lowercase hex characters, and two ids made for the same user still differ.
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_EQ(store.User(a), "user");
}

TEST(SessionStore, TheLeastRecentlyUsedSessionMakesRoom) {
    rest::SessionStore store;
    const std::string first = store.Create("user");
    const std::string second = store.Create("user");
    // i starts at 2 because first and second already count, so the loop leaves exactly
    // kMaxSessions sessions.
    for (std::size_t i = 2; i < rest::SessionStore::kMaxSessions; ++i) {
        store.Create("user");
    }
    ASSERT_TRUE(store.User(first));  // used again: now the most recent
    // This is one past capacity. The least recently used session is now second, not first, so
    // second is evicted and the count stays at the limit.
    store.Create("user");
    EXPECT_EQ(store.Count(), rest::SessionStore::kMaxSessions);
    EXPECT_TRUE(store.User(first));
    EXPECT_FALSE(store.User(second));
}

TEST(SessionStore, ForgottenAfterAnHourUnused) {
    rest::SessionStore store;
    const std::string id = store.Create("user");
    // 59 minutes is just under the hour, so the session survives. Then 60 minutes unused after the
    // last use removes it, and Count drops to 0.
    store.AgeAllForTesting(std::chrono::minutes(59));
    EXPECT_TRUE(store.User(id));  // use restarts the clock
    store.AgeAllForTesting(std::chrono::minutes(59));
    EXPECT_TRUE(store.User(id));
    store.AgeAllForTesting(std::chrono::minutes(60));
    EXPECT_FALSE(store.User(id));
    EXPECT_EQ(store.Count(), 0u);
}

}  // namespace
