#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "http/SessionStore.h"

namespace {

TEST(SessionStore, IdsAreLongRandomHex) {
    web::SessionStore store;
    const std::string a = store.Create("user");
    const std::string b = store.Create("user");
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_EQ(store.User(a), "user");
}

TEST(SessionStore, TheLeastRecentlyUsedSessionMakesRoom) {
    web::SessionStore store;
    const std::string first = store.Create("user");
    const std::string second = store.Create("user");
    for (std::size_t i = 2; i < web::SessionStore::kMaxSessions; ++i) {
        store.Create("user");
    }
    ASSERT_TRUE(store.User(first));  // used again: now the most recent
    store.Create("user");
    EXPECT_EQ(store.Count(), web::SessionStore::kMaxSessions);
    EXPECT_TRUE(store.User(first));
    EXPECT_FALSE(store.User(second));
}

TEST(SessionStore, ForgottenAfterAnHourUnused) {
    web::SessionStore::Clock::time_point now{};
    web::SessionStore store([&now] { return now; });
    const std::string id = store.Create("user");
    now += std::chrono::minutes(59);
    EXPECT_TRUE(store.User(id));  // use restarts the clock
    now += std::chrono::minutes(59);
    EXPECT_TRUE(store.User(id));
    now += std::chrono::minutes(60);
    EXPECT_FALSE(store.User(id));
    EXPECT_EQ(store.Count(), 0u);
}

// Many sessions opened and half of them dropped again, in an order unrelated to their ids:
// every remaining one is still found and no dropped one is.
TEST(SessionStore, DroppedSessionsAreGoneAndTheOthersStayFound) {
    web::SessionStore store;
    std::vector<std::string> ids;
    for (int i = 0; i < 20000; ++i) {
        ids.push_back(store.Create("user"));
    }
    for (std::size_t i = 0; i < ids.size(); i += 2) {
        store.Drop(ids[i]);
    }
    EXPECT_EQ(store.Count(), ids.size() / 2);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(store.User(ids[i]).has_value(), i % 2 == 1) << i;
    }
    // The freed room is used again.
    const std::string later = store.Create("other");
    EXPECT_EQ(store.User(later), "other");
    EXPECT_EQ(store.Count(), ids.size() / 2 + 1);
}

// Only the exact id names a session; near misses are unknown and dropping them changes nothing.
TEST(SessionStore, OnlyTheExactIdIsKnown) {
    web::SessionStore store;
    const std::string id = store.Create("user");
    std::string upper = id;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const struct {
        const char* what;
        std::string id;
    } cases[] = {
        {"empty", ""},
        {"one digit short", id.substr(1)},
        {"one digit more", id + "0"},
        {"upper case", upper},
        {"not hex", std::string(32, 'g')},
        {"blank around", " " + id.substr(1)},
    };
    for (const auto& c : cases) {
        if (c.id == id) {
            continue;  // an id without letters has no upper-case form
        }
        EXPECT_FALSE(store.User(c.id)) << c.what;
        store.Drop(c.id);
    }
    EXPECT_EQ(store.User(id), "user");
}

}  // namespace
