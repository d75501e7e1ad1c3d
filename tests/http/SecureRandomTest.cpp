#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A forked child must not hand out the bytes its parent still holds for its next ids. The fork
// happens on a thread of its own, which starts without random bytes, so the parent surely holds
// some after its first draw.
TEST(SecureRandomBytes, AForkedChildDrawsOtherBytesThanItsParent) {
    Id parentId{};
    Id childId{};
    std::thread([&] {
        DrawId();
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const Id id = DrawId();
            const bool written =
                write(pipeFds[1], id.data(), id.size()) == static_cast<ssize_t>(id.size());
            _exit(written ? 0 : 1);
        }
        close(pipeFds[1]);
        const ssize_t got = read(pipeFds[0], childId.data(), childId.size());
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        ASSERT_EQ(got, static_cast<ssize_t>(childId.size()));
        parentId = DrawId();
    }).join();
    EXPECT_NE(parentId, childId);
}

}  // namespace
