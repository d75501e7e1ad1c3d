#include "store/ConnectionDefinitions.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace store {

namespace {

bool SameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct Registry {
    std::shared_mutex mutex;
    std::map<std::string, ConnectionDefinition> definitions;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::string ConnectionDefinition::Param(std::string_view key) const {
    for (const std::string& line : Params) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && SameKey(std::string_view(line).substr(0, equals), key)) {
            return line.substr(equals + 1);
        }
    }
    return "";
}

void ConnectionDefinitions::Add(ConnectionDefinition definition) {
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    std::string name = definition.Name;
    registry.definitions.insert_or_assign(std::move(name), std::move(definition));
}

std::optional<ConnectionDefinition> ConnectionDefinitions::Get(const std::string& name) {
    Registry& registry = TheRegistry();
    std::shared_lock lock(registry.mutex);
    const auto found = registry.definitions.find(name);
    if (found == registry.definitions.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ConnectionDefinitions::Remove(const std::string& name) {
    Registry& registry = TheRegistry();
    std::unique_lock lock(registry.mutex);
    registry.definitions.erase(name);
}

}  // namespace store
