/*
 * Sets an environment variable for a guard's lifetime. The constructor records the current value,
 * if there is one, and the destructor restores it.
 */
#include "support/EnvGuard.h"

#include <cstdlib>

#include "platform/Paths.h"

namespace support {

namespace {

void Set(const std::string& name, const std::optional<std::string>& value) {
    platform::PutEnvironmentVariable(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace

EnvGuard::EnvGuard(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // When getenv gives null the variable is unset, so old_ stays empty and the destructor unsets
    // it again.
    if (const char* old = std::getenv(name_.c_str())) {
        old_ = old;
    }
    Set(name_, value);
}

EnvGuard::~EnvGuard() {
    Set(name_, old_);
}

}  // namespace support
