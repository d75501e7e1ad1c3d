#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// A named set of connection parameters, one "Key=Value" line each, in the order given.
struct ConnectionDefinition {
    std::string Name;
    std::string DriverID;
    std::vector<std::string> Params;

    // The value of the first line whose key matches `key` (case-insensitive), or "" when none.
    std::string Param(std::string_view key) const;
};

// The process-wide registry of connection definitions, looked up by name when a connection
// opens. Safe to use from any thread; Get hands out a copy.
class ConnectionDefinitions {
  public:
    ConnectionDefinitions() = delete;

    // Adds the definition, replacing one of the same name.
    static void Add(ConnectionDefinition definition);
    static std::optional<ConnectionDefinition> Get(const std::string& name);
    // Removes the definition of that name; nothing happens when there is none.
    static void Remove(const std::string& name);
};

}  // namespace store
