/*
 * Keeps a tag's parameters in one packed buffer of entries, each a header with two 32-bit lengths
 * followed by the key and value bytes, in ascending key order without duplicates. Single changes
 * find their place with LowerBound and let Splice open or close a gap there; Assign, Merge and
 * FromMap work out the total size first and then write every entry in one pass. Anything that may
 * replace or shift the buffer carries positions across as offsets, because pointers and iterators
 * into it go stale.
 */
#include "script/tag_params.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace velmora {

// Goes through Set, so entries may come in any order and the last of equal keys wins.
CTagParams::CTagParams(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    for (const auto& [key, value] : entries) Set(key, value);
}

CTagParams& CTagParams::operator=(const CTagParams& other) {
    if (this == &other) return *this;
    // A buffer that is already big enough is reused and keeps its capacity.
    if (other.m_size > m_capacity) {
        // Exactly the size: parsed blocks are never grown again.
        m_data = std::make_unique_for_overwrite<char[]>(other.m_size);
        m_capacity = other.m_size;
    }
    if (other.m_size) std::memcpy(m_data.get(), other.m_data.get(), other.m_size);
    m_size = other.m_size;
    return *this;
}

CTagParams& CTagParams::operator=(CTagParams&& other) noexcept {
    // The source ends up empty with no buffer, so its size and capacity must drop to zero too.
    m_data = std::move(other.m_data);
    m_size = std::exchange(other.m_size, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
    return *this;
}

// The caller provides kHeader + key + value bytes; key "id" with value "7" stores lengths 2 and 1
// and takes kHeader + 3. Returns the end of the entry, where the next one can start.
char* CTagParams::WriteEntry(char* out, std::string_view key, std::string_view value) {
    const auto keyLength = static_cast<uint32_t>(key.size());
    const auto valueLength = static_cast<uint32_t>(value.size());
    // Entries are packed without padding, so a length may be unaligned; memcpy copes with that.
    std::memcpy(out, &keyLength, 4);
    std::memcpy(out + 4, &valueLength, 4);
    out += kHeader;
    if (!key.empty()) std::memcpy(out, key.data(), key.size());
    out += key.size();
    if (!value.empty()) std::memcpy(out, value.data(), value.size());
    return out + value.size();
}

size_t CTagParams::Count() const {
    size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
}

// Returns the first entry whose key is not less than key, or the end; found tells a match from a
// mere insertion point. Entries vary in length, so the search has to walk from the start.
const char* CTagParams::LowerBound(std::string_view key, bool& found) const {
    found = false;
    auto it = begin();
    for (; it != end(); ++it) {
        const int order = (*it).first.compare(key);
        if (order < 0) continue;
        found = order == 0;
        break;
    }
    return it.Position();
}

CTagParams::CIterator CTagParams::Find(std::string_view key) const {
    // Lengths first: most keys differ in length, and no call for those.
    for (auto it = begin(); it != end(); ++it) {
        const char* at = it.Position();
        if (ReadLength(at) == key.size() && (key.empty() || std::memcmp(at + kHeader, key.data(), key.size()) == 0))
            return it;
    }
    return end();
}

// Replaces oldLength bytes at offset at with a gap of newLength bytes and returns its start; the
// caller must fill it. With 30 bytes, at 10, old 4 and new 6, the 16 bytes from 14 move to 16 and
// the size becomes 32. Throws before anything has changed.
char* CTagParams::Splice(size_t at, size_t oldLength, size_t newLength) {
    const size_t size = m_size - oldLength + newLength;
    if (size > std::numeric_limits<uint32_t>::max()) throw std::length_error("tag parameters too long");
    const size_t tail = m_size - at - oldLength;
    if (size > m_capacity) {
        auto grown = std::make_unique_for_overwrite<char[]>(size);
        if (at) std::memcpy(grown.get(), m_data.get(), at);
        if (tail) std::memcpy(grown.get() + at + newLength, m_data.get() + at + oldLength, tail);
        m_data = std::move(grown);
        m_capacity = static_cast<uint32_t>(size);
    } else if (tail && oldLength != newLength) {
        // Source and target overlap here, which memmove allows and memcpy does not.
        std::memmove(m_data.get() + at + newLength, m_data.get() + at + oldLength, tail);
    }
    m_size = static_cast<uint32_t>(size);
    return m_data.get() + at;
}

bool CTagParams::Holds(std::string_view text) const {
    const char* data = m_data.get();
    // Comparing unrelated pointers with plain < is unspecified; std::less gives them a total
    // order. Empty text has no bytes to lose, so it does not count.
    return data && !text.empty() && std::less_equal<>()(data, text.data()) && std::less<>()(text.data(), data + m_size);
}

// The key stays as it is, so the order holds. Use the returned iterator afterwards: at may point
// into a buffer that has been replaced.
CTagParams::CIterator CTagParams::SetValue(CIterator at, std::string_view value) {
    if (value.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("tag parameter too long");
    if (Holds(value)) return SetValue(at, std::string(value));
    const size_t offset = size_t(at.Position() - m_data.get());
    const size_t keyLength = ReadLength(at.Position());
    const size_t valueAt = offset + kHeader + keyLength;
    char* out = Splice(valueAt, ReadLength(at.Position() + 4), value.size());
    const auto valueLength = static_cast<uint32_t>(value.size());
    // Splice moves only bytes, so the header still has the old length until this write.
    std::memcpy(m_data.get() + offset + 4, &valueLength, 4);
    if (!value.empty()) std::memcpy(out, value.data(), value.size());
    return CIterator(m_data.get() + offset);
}

void CTagParams::Set(std::string_view key, std::string_view value) {
    if (key.size() > std::numeric_limits<uint32_t>::max() || value.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("tag parameter too long");
    // A key or value read from these parameters would move under the write.
    if (Holds(key) || Holds(value)) return Set(std::string(key), std::string(value));
    // One search: the entry to replace, or where a new key goes.
    bool found;
    const char* at = LowerBound(key, found);
    if (found) {
        SetValue(CIterator(at), value);
        return;
    }
    // The offset is computed before Splice can replace the buffer that at points into.
    WriteEntry(Splice(size_t(at - m_data.get()), 0, kHeader + key.size() + value.size()), key, value);
}

// Replaces the whole content, reusing the buffer if it is large enough. The entries must not view
// this object's own buffer, which is overwritten while they are read.
template <class Entry>
void CTagParams::AssignEntries(std::span<const Entry> entries) {
    // Sorting indexes keeps a tag with many parameters at n log n.
    std::array<uint32_t, 16> few;
    std::vector<uint32_t> many;
    // Up to 16 entries are sorted on the stack; 17 or more use the vector.
    if (entries.size() > few.size()) many.resize(entries.size());
    const std::span<uint32_t> order = many.empty() ? std::span(few).first(entries.size()) : std::span(many);
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    const auto before = [&](uint32_t a, uint32_t b) { return entries[a].first < entries[b].first; };
    if (many.empty()) {
        // A tag's few parameters: an insertion sort, stable like the other.
        for (size_t i = 1; i < order.size(); ++i)
            for (size_t j = i; j > 0 && before(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
    } else {
        std::stable_sort(order.begin(), order.end(), before);
    }
    size_t size = 0;
    size_t kept = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        // Of equal keys the last given, which sorts last, wins.
        if (i + 1 < order.size() && entries[order[i]].first == entries[order[i + 1]].first) continue;
        const auto& [key, value] = entries[order[i]];
        if (key.size() > std::numeric_limits<uint32_t>::max() || value.size() > std::numeric_limits<uint32_t>::max())
            throw std::length_error("tag parameter too long");
        size += kHeader + key.size() + value.size();
        // Compacts in place: kept never passes i, so no unread index is lost. For a=1, b=2, a=3
        // the sorted order 0, 2, 1 becomes 2, 1, which writes a=3, b=2.
        order[kept++] = order[i];
    }
    if (size > std::numeric_limits<uint32_t>::max()) throw std::length_error("tag parameters too long");
    if (size > m_capacity) {
        // The old bytes need no copying, as every entry is written anew.
        m_data = std::make_unique_for_overwrite<char[]>(size);
        m_capacity = static_cast<uint32_t>(size);
    }
    char* out = m_data.get();
    for (size_t i = 0; i < kept; ++i) {
        out = WriteEntry(out, entries[order[i]].first, entries[order[i]].second);
    }
    m_size = static_cast<uint32_t>(size);
}

void CTagParams::Assign(std::span<const std::pair<std::string, std::string>> entries) { AssignEntries(entries); }

void CTagParams::Assign(std::span<const std::pair<std::string_view, std::string_view>> entries) {
    AssignEntries(entries);
}

// On equal keys the value from other wins: a=1, c=2 merged with b=5, c=9 gives a=1, b=5, c=9.
void CTagParams::Merge(const CTagParams& other) {
    if (other.IsEmpty() || &other == this) return;
    // Both are in key order: walked side by side twice, to size the result
    // and to write it.
    const auto walk = [&](auto&& take) {
        CIterator mine = begin();
        CIterator theirs = other.begin();
        while (mine != end() || theirs != other.end()) {
            if (theirs == other.end() || (mine != end() && (*mine).first < (*theirs).first)) {
                take(*mine);
                ++mine;
                continue;
            }
            // Steps past the replaced entry, so that only the other side's is taken.
            if (mine != end() && (*mine).first == (*theirs).first) ++mine;
            take(*theirs);
            ++theirs;
        }
    };
    size_t size = 0;
    walk([&size](const SEntry& entry) { size += kHeader + entry.first.size() + entry.second.size(); });
    if (size > std::numeric_limits<uint32_t>::max()) throw std::length_error("tag parameters too long");
    // The second walk still reads the current buffer, so the result needs one of its own.
    auto data = std::make_unique_for_overwrite<char[]>(size);
    char* out = data.get();
    walk([&out](const SEntry& entry) { out = WriteEntry(out, entry.first, entry.second); });
    m_data = std::move(data);
    m_size = m_capacity = static_cast<uint32_t>(size);
}

bool CTagParams::Erase(std::string_view key) {
    bool found;
    const char* at = LowerBound(key, found);
    if (!found) return false;
    const size_t offset = size_t(at - m_data.get());
    // Shrinking never reallocates; the capacity stays for later entries.
    Splice(offset, kHeader + key.size() + ReadLength(at + 4), 0);
    return true;
}

std::map<std::string, std::string> CTagParams::ToMap() const {
    std::map<std::string, std::string> map;
    // Keys arrive in ascending order, so the end is always the right hint and saves a search per
    // entry.
    for (const auto& [key, value] : *this) map.emplace_hint(map.end(), key, value);
    return map;
}

CTagParams CTagParams::FromMap(const std::map<std::string, std::string>& map) {
    // Already sorted and unique: written in one pass.
    size_t size = 0;
    for (const auto& [key, value] : map) size += kHeader + key.size() + value.size();
    CTagParams params;
    // A total within 32 bits also bounds each single length, so WriteEntry's casts cannot
    // truncate.
    if (size > std::numeric_limits<uint32_t>::max()) throw std::length_error("tag parameters too long");
    if (size == 0) return params;
    params.m_data = std::make_unique_for_overwrite<char[]>(size);
    params.m_size = params.m_capacity = static_cast<uint32_t>(size);
    char* out = params.m_data.get();
    for (const auto& [key, value] : map) out = WriteEntry(out, key, value);
    return params;
}

}  // namespace velmora
