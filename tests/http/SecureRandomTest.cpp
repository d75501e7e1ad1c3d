#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http/SecureRandom.h"

namespace {

using Id = std::array<unsigned char, 16>;

Id DrawId() {
    Id id;
    web::SecureRandomBytes(id);
    return id;
}

// Draws below, at and across the per-thread block of 512 bytes: each is filled with fresh bytes,
// never a repeat of the one before nor the zeros left where bytes were handed out.
TEST(SecureRandomBytes, EveryDrawIsFresh) {
    for (std::size_t size : {16u, 511u, 512u, 513u, 1500u}) {
        std::vector<unsigned char> first(size);
        std::vector<unsigned char> second(size);
        web::SecureRandomBytes(first);
        web::SecureRandomBytes(second);
        EXPECT_NE(first, second) << size;
        EXPECT_NE(second, std::vector<unsigned char>(size)) << size;
    }
}

TEST(SecureRandomBytes, NoIdRepeatsWithinOrAcrossThreads) {
    constexpr int kThreads = 8;
    constexpr int kIdsPerThread = 2000;
    std::vector<std::vector<Id>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kIdsPerThread; ++i) {
                drawn[t].push_back(DrawId());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<Id> distinct;
    for (const auto& ids : drawn) {
        distinct.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kIdsPerThread));
}

}  // namespace
