#include "http/SessionStore.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "http/SecureRandom.h"

namespace web {

namespace {

constexpr std::size_t kIdBytes = 16;

// A session id as its 128 random bits; the cookie carries them as 32 lower-case hex digits.
struct SessionId {
    std::array<unsigned char, kIdBytes> bytes;

    bool operator==(const SessionId&) const = default;

    // The bits are random, so any 32 of them make a good hash.
    std::uint32_t Hash() const {
        std::uint32_t hash;
        std::memcpy(&hash, bytes.data(), sizeof hash);
        return hash;
    }

    std::string Hex() const {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex(2 * kIdBytes, '\0');
        for (std::size_t i = 0; i < kIdBytes; ++i) {
            hex[2 * i] = kHex[bytes[i] >> 4];
            hex[2 * i + 1] = kHex[bytes[i] & 0x0F];
        }
        return hex;
    }

    // Only the exact form Hex() writes names a session.
    static std::optional<SessionId> FromHex(std::string_view hex) {
        if (hex.size() != 2 * kIdBytes) {
            return std::nullopt;
        }
        SessionId id;
        for (std::size_t i = 0; i < kIdBytes; ++i) {
            const int high = LowerHexValue(hex[2 * i]);
            const int low = LowerHexValue(hex[2 * i + 1]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            id.bytes[i] = static_cast<unsigned char>(high << 4 | low);
        }
        return id;
    }

  private:
    static int LowerHexValue(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    }
};

}  // namespace

// The sessions live in one array of slots, chained from the most to the least recently used by
// slot numbers, and are found by id through an open-addressing table of slot numbers. Under a
// full store every new login pushes out the oldest session; this layout does that without
// allocating and with few cache misses, which matters because it happens inside the lock.
struct SessionStore::Impl {
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct Session {
        SessionId id;
        std::string user;
        Clock::time_point loginTime;
        Clock::time_point lastUse;
        std::uint32_t newer = kNone;  // toward the most recently used
        std::uint32_t older = kNone;
    };

    // An entry of the id table. The id's hash is kept beside the slot number, so probing past
    // other ids and moving entries do not read their sessions.
    struct Bucket {
        std::uint32_t slot = kNone;
        std::uint32_t hash = 0;
    };

    Now now;
    std::mutex mutex;
    std::vector<Session> slots;
    std::vector<std::uint32_t> freeSlots;
    std::uint32_t newest = kNone;
    std::uint32_t oldest = kNone;
    std::size_t count = 0;
    std::vector<Bucket> table = std::vector<Bucket>(64);  // a power of two, at most half full

    std::size_t Mask() const { return table.size() - 1; }

    // The bucket holding `id`, or the empty bucket where it would go.
    std::size_t Find(const SessionId& id, std::uint32_t hash) const {
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Bucket& bucket = table[i];
            if (bucket.slot == kNone || (bucket.hash == hash && slots[bucket.slot].id == id)) {
                return i;
            }
        }
    }

    void Grow() {
        std::vector<Bucket> old(table.size() * 2);
        old.swap(table);
        for (const Bucket& bucket : old) {
            if (bucket.slot != kNone) {
                std::size_t i = bucket.hash & Mask();
                while (table[i].slot != kNone) {
                    i = (i + 1) & Mask();
                }
                table[i] = bucket;
            }
        }
    }

    // Empties bucket `i` and moves later entries of its probe run back, so that every entry
    // stays reachable from its home bucket without tombstones.
    void EraseBucket(std::size_t i) {
        for (std::size_t j = (i + 1) & Mask(); table[j].slot != kNone; j = (j + 1) & Mask()) {
            const std::size_t home = table[j].hash & Mask();
            // Entry j may fill the hole at i unless its home lies cyclically in (i, j].
            const bool homeBetween = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!homeBetween) {
                table[i] = table[j];
                i = j;
            }
        }
        table[i] = Bucket{};
    }

    void Unlink(std::uint32_t slot) {
        Session& s = slots[slot];
        (s.newer == kNone ? newest : slots[s.newer].older) = s.older;
        (s.older == kNone ? oldest : slots[s.older].newer) = s.newer;
    }

    void LinkNewest(std::uint32_t slot) {
        Session& s = slots[slot];
        s.newer = kNone;
        s.older = newest;
        (newest == kNone ? oldest : slots[newest].newer) = slot;
        newest = slot;
    }

    // Removes the session in `slot` from the table and the use order; the slot is then unused.
    void Remove(std::uint32_t slot) {
        const SessionId& id = slots[slot].id;
        EraseBucket(Find(id, id.Hash()));
        Unlink(slot);
        --count;
    }

    void ForgetIdle(Clock::time_point now) {
        while (oldest != kNone && now - slots[oldest].lastUse >= kIdleTimeout) {
            const std::uint32_t slot = oldest;
            Remove(slot);
            freeSlots.push_back(slot);
        }
    }

    // A slot for a new session: the oldest session's when the store is full.
    std::uint32_t TakeSlot() {
        if (count >= kMaxSessions) {
            const std::uint32_t slot = oldest;
            Remove(slot);
            return slot;
        }
        if (!freeSlots.empty()) {
            const std::uint32_t slot = freeSlots.back();
            freeSlots.pop_back();
            return slot;
        }
        slots.emplace_back();
        return static_cast<std::uint32_t>(slots.size() - 1);
    }

    // The slot of the live session `hexId`, or kNone.
    std::uint32_t SlotOf(std::string_view hexId) const {
        const std::optional<SessionId> id = SessionId::FromHex(hexId);
        if (!id) {
            return kNone;
        }
        return table[Find(*id, id->Hash())].slot;
    }
};

SessionStore::SessionStore(Now now) : impl_(std::make_unique<Impl>()) {
    impl_->now = std::move(now);
}
SessionStore::~SessionStore() = default;

std::string SessionStore::Create(const std::string& user) {
    SessionId id;
    SecureRandomBytes(id.bytes);
    const std::uint32_t hash = id.Hash();
    const auto now = impl_->now();
    std::lock_guard lock(impl_->mutex);
    impl_->ForgetIdle(now);
    const std::uint32_t slot = impl_->TakeSlot();
    Impl::Session& session = impl_->slots[slot];
    session.id = id;
    session.user = user;
    session.loginTime = now;
    session.lastUse = now;
    impl_->LinkNewest(slot);
    ++impl_->count;
    if (2 * (impl_->count + 1) > impl_->table.size()) {
        impl_->Grow();
    }
    // 128 random bits do not repeat, so the id's bucket is a free one.
    impl_->table[impl_->Find(id, hash)] = {slot, hash};
    return id.Hex();
}

std::optional<std::string> SessionStore::User(std::string_view id) {
    const auto now = impl_->now();
    std::lock_guard lock(impl_->mutex);
    impl_->ForgetIdle(now);
    const std::uint32_t slot = impl_->SlotOf(id);
    if (slot == Impl::kNone) {
        return std::nullopt;
    }
    Impl::Session& session = impl_->slots[slot];
    session.lastUse = now;
    impl_->Unlink(slot);
    impl_->LinkNewest(slot);
    return session.user;
}

void SessionStore::Drop(std::string_view id) {
    std::lock_guard lock(impl_->mutex);
    const std::uint32_t slot = impl_->SlotOf(id);
    if (slot != Impl::kNone) {
        impl_->Remove(slot);
        impl_->freeSlots.push_back(slot);
    }
}

std::size_t SessionStore::Count() {
    std::lock_guard lock(impl_->mutex);
    return impl_->count;
}

}  // namespace web
