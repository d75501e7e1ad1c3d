// Linux only: Windows has no fork().
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <thread>

#include "http/SecureRandom.h"

namespace {

using Id = std::array<unsigned char, 16>;

// A forked child must not hand out the bytes its parent still holds for its next ids. The fork
// happens on a thread of its own, which starts without random bytes, so the parent surely holds
// some after its first draw.
TEST(SecureRandomBytes, AForkedChildDrawsOtherBytesThanItsParent) {
    Id parentId{};
    Id childId{};
    std::thread([&] {
        Id first{};
        web::SecureRandomBytes(first);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Id id{};
            web::SecureRandomBytes(id);
            const bool written =
                write(pipeFds[1], id.data(), id.size()) == static_cast<ssize_t>(id.size());
            _exit(written ? 0 : 1);
        }
        close(pipeFds[1]);
        const ssize_t got = read(pipeFds[0], childId.data(), childId.size());
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        ASSERT_EQ(got, static_cast<ssize_t>(childId.size()));
        web::SecureRandomBytes(parentId);
    }).join();
    EXPECT_NE(parentId, childId);
}

}  // namespace
