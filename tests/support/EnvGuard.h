#pragma once

#include <optional>
#include <string>

namespace support {

// Sets (or, with std::nullopt, unsets) an environment variable for the lifetime of
// the guard and puts the old value back afterwards. The environment is process-wide:
// use it only while no other thread of the test reads it.
class EnvGuard {
  public:
    EnvGuard(std::string name, const std::optional<std::string>& value);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace support
