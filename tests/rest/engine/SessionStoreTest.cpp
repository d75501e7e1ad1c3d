#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "rest/SessionStore.h"

namespace {

// Many sessions opened and half of them dropped again, in an order unrelated to their ids:
// every remaining one is still found and no dropped one is.
TEST(SessionStore, DroppedSessionsAreGoneAndTheOthersStayFound) {
    rest::SessionStore store;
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
    rest::SessionStore store;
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
