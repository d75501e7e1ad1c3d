#include "http/SecureRandom.h"

#include "http/NativeSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace web {

namespace {

// Random bytes drawn from the kernel and not yet handed out, one block per thread.
struct RandomBlock {
    static constexpr std::size_t kSize = 512;
    unsigned char bytes[kSize];
    std::size_t used = kSize;  // empty until first use

    void Refill();
};

thread_local RandomBlock tBlock;

// A child of fork() starts with a copy of the forking thread's block; it must not hand out the
// bytes its parent will also hand out.
void DiscardBlockInChild() {
    tBlock.used = RandomBlock::kSize;
}

void RandomBlock::Refill() {
    static const bool forkHandlerSet = (native::OnFork(DiscardBlockInChild), true);
    static_cast<void>(forkHandlerSet);
    native::FillRandom(bytes, kSize);
    used = 0;
}

}  // namespace

void SecureRandomBytes(std::span<unsigned char> out) {
    RandomBlock& block = tBlock;
    while (!out.empty()) {
        if (block.used == RandomBlock::kSize) {
            block.Refill();
        }
        const std::size_t n = std::min(out.size(), RandomBlock::kSize - block.used);
        unsigned char* taken = block.bytes + block.used;
        std::memcpy(out.data(), taken, n);
        std::memset(taken, 0, n);  // handed out: no copy stays behind
        block.used += n;
        out = out.subspan(n);
    }
}

}  // namespace web
