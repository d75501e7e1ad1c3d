/*
 * Polls a condition on the steady clock until it holds or the deadline passes.
 */
#include "support/Eventually.h"

#include <thread>

namespace support {

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience,
                std::chrono::milliseconds interval) {
    // The steady clock does not move when the wall-clock time is changed.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(interval);
    }
    return true;
}

}  // namespace support
