#pragma once

#include <chrono>
#include <functional>

namespace support {

using namespace std::chrono_literals;

// How long a test waits for something that should happen by itself: generous, so that only a
// hang runs out of it, also with sanitizers on a loaded machine.
inline constexpr std::chrono::milliseconds kPatience = 60s;

// Checks `condition` every `interval` until it holds (true) or `patience` has passed (false).
// It is checked once more at the deadline, so a condition that came true meanwhile still counts.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds patience = kPatience,
                std::chrono::milliseconds interval = 10ms);

}  // namespace support
