/*
 * Keeps the process-wide map from definition name to its ConnectionPool behind one mutex, and
 * reads Key=Value parameters. Pools are created outside the lock, and replaced or removed ones are
 * shut down outside it too, so a shutdown that closes server connections never blocks lookups.
 */
#include "store/ConnectionDefinitions.h"

#include <map>
#include <mutex>
#include <utility>

#include "core/AsciiText.h"
#include "store/ConnectionPool.h"

namespace store {

namespace {

bool SameKey(std::string_view a, std::string_view b) {
    return core::EqualsIgnoringAsciiCase(a, b);
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ConnectionPool>> pools;
};

Registry& TheRegistry() {
    // A function-local static is built on first use, safely across threads, whatever order other
    // files start in.
    static Registry registry;
    return registry;
}

}  // namespace

std::string ConnectionDefinition::Param(std::string_view key) const {
    for (const std::string& line : Params) {
        const std::size_t equals = line.find('=');
        // Lines without '=' are skipped; the key must match everything up to the first '=',
        // ignoring ASCII case.
        if (equals != std::string::npos && SameKey(std::string_view(line).substr(0, equals), key)) {
            // Everything after the first '=' is the value, so "Password=a=b" gives "a=b".
            return line.substr(equals + 1);
        }
    }
    return "";
}

void ConnectionDefinitions::Add(ConnectionDefinition definition) {
    std::string name = definition.Name;
    auto pool = std::make_shared<ConnectionPool>(std::move(definition));
    std::shared_ptr<ConnectionPool> replaced;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        // Definition names match exactly, case included, unlike parameter keys; operator[] inserts
        // an empty entry for a new name.
        std::shared_ptr<ConnectionPool>& entry = registry.pools[name];
        replaced = std::exchange(entry, std::move(pool));
    }
    if (replaced) {
        // Callers still holding the old pool keep it alive through their shared_ptr; once shut
        // down, it refuses new Acquire calls.
        replaced->Shutdown();
    }
}

std::shared_ptr<ConnectionPool> ConnectionDefinitions::Pool(const std::string& name) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.pools.find(name);
    return found == registry.pools.end() ? nullptr : found->second;
}

void ConnectionDefinitions::Remove(const std::string& name) {
    std::shared_ptr<ConnectionPool> removed;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        const auto found = registry.pools.find(name);
        if (found == registry.pools.end()) {
            return;
        }
        removed = std::move(found->second);
        registry.pools.erase(found);
    }
    removed->Shutdown();
}

void ConnectionDefinitions::Clear() {
    std::map<std::string, std::shared_ptr<ConnectionPool>> removed;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        // Swapping empties the registry in one step under the lock; the pools are shut down
        // afterwards without it.
        removed.swap(registry.pools);
    }
    for (auto& [name, pool] : removed) {
        pool->Shutdown();
    }
}

}  // namespace store
