// A tag's parameters in one buffer, in byte-wise key order (the order a
// std::map of strings keeps): per entry a 4-byte key length, a 4-byte
// value length, the key, then the value. One allocation per block instead
// of a tree node and two strings per parameter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

class CTagParams {
public:
    struct SEntry {
        std::string_view first;   // the key
        std::string_view second;  // the value
    };

    class CIterator {
    public:
        CIterator() = default;
        explicit CIterator(const char* at) : m_at(at) {}
        SEntry operator*() const {
            const uint32_t keyLength = ReadLength(m_at);
            const uint32_t valueLength = ReadLength(m_at + 4);
            const char* key = m_at + kHeader;
            return {{key, keyLength}, {key + keyLength, valueLength}};
        }
        CIterator& operator++() {
            m_at += kHeader + size_t{ReadLength(m_at)} + ReadLength(m_at + 4);
            return *this;
        }
        bool operator==(const CIterator& other) const { return m_at == other.m_at; }
        const char* Position() const { return m_at; }

    private:
        const char* m_at = nullptr;
    };

    CTagParams() = default;
    CTagParams(std::initializer_list<std::pair<std::string_view, std::string_view>> entries);
    CTagParams(const CTagParams& other) { *this = other; }
    CTagParams(CTagParams&& other) noexcept { *this = std::move(other); }
    CTagParams& operator=(const CTagParams& other);
    CTagParams& operator=(CTagParams&& other) noexcept;
    ~CTagParams() = default;

    CIterator begin() const { return CIterator(m_data.get()); }         // NOLINT(readability-identifier-naming)
    CIterator end() const { return CIterator(m_data.get() + m_size); }  // NOLINT(readability-identifier-naming)

    bool IsEmpty() const { return m_size == 0; }
    size_t Count() const;
    // end() when the key is absent.
    CIterator Find(std::string_view key) const;
    bool Has(std::string_view key) const { return Find(key) != end(); }
    // Adds the key or replaces its value.
    void Set(std::string_view key, std::string_view value);
    // Replaces the value of the entry at (from Find or a walk); returns where
    // that entry is now. value must not point into these parameters.
    CIterator SetValue(CIterator at, std::string_view value);
    // Replaces everything by entries given in any order, a later entry
    // winning over an earlier one with the same key.
    void Assign(std::span<const std::pair<std::string, std::string>> entries);
    // The same from views, which must not point into these parameters.
    void Assign(std::span<const std::pair<std::string_view, std::string_view>> entries);
    // Takes every entry of other, over an entry of the same key here: one
    // pass over both.
    void Merge(const CTagParams& other);
    // True when the key was there.
    bool Erase(std::string_view key);
    // Keeps the buffer for the next entries.
    void Clear() { m_size = 0; }

    bool operator==(const CTagParams& other) const {
        return m_size == other.m_size && (m_size == 0 || std::memcmp(m_data.get(), other.m_data.get(), m_size) == 0);
    }

    std::map<std::string, std::string> ToMap() const;
    static CTagParams FromMap(const std::map<std::string, std::string>& map);

private:
    static constexpr size_t kHeader = 8;
    static uint32_t ReadLength(const char* at) {
        uint32_t n;
        std::memcpy(&n, at, 4);
        return n;
    }
    // Whether text lies inside the buffer.
    bool Holds(std::string_view text) const;
    template <class Entry>
    void AssignEntries(std::span<const Entry> entries);
    // Writes one entry (lengths already checked); returns its end.
    static char* WriteEntry(char* out, std::string_view key, std::string_view value);
    // Where key is, or where it would go (its iterator's position).
    const char* LowerBound(std::string_view key, bool& found) const;
    // Replaces the bytes [at, at + oldLength) by newLength bytes left for
    // the caller to write; returns where they start.
    char* Splice(size_t at, size_t oldLength, size_t newLength);

    std::unique_ptr<char[]> m_data;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

}  // namespace velmora
