/*
 * Gives each distinct tag name one string at a lasting address, so two names can be compared by
 * pointer. A lookup tries the calling thread's cache first and takes the lock for the shared set
 * on a miss.
 */
#include "script/tag_name.h"

#include <array>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "base/slot_hash.h"

namespace velmora {

namespace {

struct SNameHash {
    using is_transparent = void;  // NOLINT(readability-identifier-naming): the standard's name
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Each thread's last few names, so the parser's blocks find theirs without
// taking the lock.
struct SNameCache {
    static constexpr size_t kSlots = 64;
    std::array<const std::string*, kSlots> slots{};

    static size_t Slot(std::string_view text) { return SlotHash(text) % kSlots; }
};

}  // namespace

const std::string& CTagName::Empty() {
    static const std::string kEmpty;
    return kEmpty;
}

const std::string* CTagName::Intern(std::string_view text) {
    // The same string a default-constructed name points at, so both kinds of empty name compare
    // equal.
    if (text.empty()) return &Empty();
    thread_local SNameCache cache;
    const std::string*& slot = cache.slots[SNameCache::Slot(text)];
    // Different names can share a slot, so the text decides.
    if (slot && *slot == text) return slot;
    static std::mutex mutex;
    static std::unordered_set<std::string, SNameHash, std::equal_to<>> names;
    std::lock_guard lock(mutex);
    auto it = names.find(text);
    if (it == names.end()) it = names.emplace(text).first;
    // Set elements stay put on rehash and none is erased, so the pointer outlives the lock.
    slot = &*it;
    return slot;
}

}  // namespace velmora
