// The tagged binary serialisation format of save files and pack indexes:
// an object table (count, then id/offset pairs in ascending id order) in
// front of the values. Values written with id 0 have no table entry and are
// read back in sequence; a value read by an id that is missing leaves the
// destination unchanged, so fields added later read as their defaults.
#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

// Inserts into a sorted map that is filled in key order, as maps are
// written: at the end without a search. Anything else (a hand-made file)
// still ends up sorted, the last value of a key winning.
template <class M, class K>
bool GoesLast(const M& map, const K& key) {
    return map.empty() || map.rbegin()->first < key;
}
template <class M, class K, class V>
void InsertInKeyOrder(M& map, K&& key, V&& value) {
    if (GoesLast(map, key))
        map.emplace_hint(map.end(), std::forward<K>(key), std::forward<V>(value));
    else
        map[std::forward<K>(key)] = std::forward<V>(value);
}
// The same with a node taken out of a map of this type.
template <class M>
void InsertInKeyOrder(M& map, typename M::node_type&& node) {
    if (GoesLast(map, node.key()))
        map.insert(map.end(), std::move(node));
    else
        map[std::move(node.key())] = std::move(node.mapped());
}

class CArchive;

// The fewest bytes one element of a container takes in an archive: a count
// that would need more than the bytes left is a lie, found before anything
// is allocated.
template <class T>
struct SArchiveMinSize {
    static constexpr size_t kValue = 4;  // ints, strings, objects, containers
};
template <>
struct SArchiveMinSize<bool> {
    static constexpr size_t kValue = 1;
};
template <>
struct SArchiveMinSize<uint8_t> {
    static constexpr size_t kValue = 1;
};
template <class A, class B>
struct SArchiveMinSize<std::pair<A, B>> {
    static constexpr size_t kValue = SArchiveMinSize<A>::kValue + SArchiveMinSize<B>::kValue;
};

// A map of strings to strings as an archive holds it, checked whole but not
// copied: its pairs are walked where they lie, in the bytes the archive was
// read from, which must outlive it.
class CStringPairs {
public:
    size_t Size() const { return m_count; }
    // f(name, text) for each pair in the order written.
    template <class F>
    void ForEach(F f) const {
        size_t at = 0;
        for (uint32_t i = 0; i < m_count; ++i) {
            const std::string_view name = Take(at);
            f(name, Take(at));
        }
    }

private:
    friend class CArchive;
    // One string at at, moving at past it; only ever called on checked bytes.
    std::string_view Take(size_t& at) const;

    std::span<const uint8_t> m_bytes;
    uint32_t m_count = 0;
};

class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual void Save(CArchive& archive) const = 0;
    virtual void Load(CArchive& archive) = 0;
};

// Writes and reads values held in a dynamically typed container. Each
// extension checks the value's exact type first and declines others.
class ISerializerExtension {
public:
    virtual ~ISerializerExtension() = default;
    // false: not a type this extension handles (nothing written).
    virtual bool Save(CArchive& archive, const std::any& value) = 0;
    // value already holds the expected type; false when it is not handled.
    virtual bool Load(CArchive& archive, std::any& value) = 0;
};

class CArchive {
public:
    // A writing archive.
    CArchive() = default;
    // A reading archive over bytes that must outlive it. A table that does not
    // fit the bytes marks the archive failed.
    explicit CArchive(std::span<const uint8_t> bytes);

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsReading() const { return m_reading; }
    // Set once any read ran past the bytes or met an impossible length.
    bool Failed() const { return m_failed; }

    // Writing: table first, then data. The rvalue form hands over the
    // archive's own buffer instead of copying it.
    std::vector<uint8_t> Finish() const&;
    std::vector<uint8_t> Finish() &&;

    // Reading: the whole archive, table included.
    std::span<const uint8_t> Bytes() const { return m_bytes; }
    // Writing: Finish yields exactly these bytes (an object kept as it was
    // read, re-written untouched).
    void SetVerbatim(std::span<const uint8_t> finished) {
        m_verbatim.assign(finished.begin(), finished.end());
        m_hasVerbatim = true;
    }

    // "Any" values go through the extensions, tried in the order added.
    // Nested archives inherit them.
    void AddExtension(std::shared_ptr<ISerializerExtension> extension) { m_extensions.push_back(std::move(extension)); }
    // True when no extension handled the value (nothing written).
    bool WriteAny(int id, const std::any& value);
    // True on failure or when no extension handled the value's type; a
    // missing id leaves the value unchanged.
    bool ReadAny(int id, std::any& value);

    // --- writing ---
    void WriteInt(int id, int32_t value);
    void WriteBool(int id, bool value);
    void WriteByte(int id, uint8_t value);
    void WriteString(int id, std::string_view value);
    void WriteObject(int id, const ISerializable& object);
    void WriteRaw(const void* data, size_t size);
    // A container written element by element: its count here, then each
    // element with id 0, as Write of the whole container would.
    void WriteCount(int id, size_t count) {
        Mark(id);
        WriteRaw4(static_cast<uint32_t>(count));
    }

    template <class T>
    void Write(int id, const T& value) {
        Mark(id);
        WriteValue(value);
    }

    // --- reading: true on failure; a missing id is not a failure ---
    // std::string_view values are read as views of the archive's bytes.
    bool ReadInt(int id, int32_t& value);
    bool ReadBool(int id, bool& value);
    bool ReadByte(int id, uint8_t& value);
    bool ReadString(int id, std::string& value);
    bool ReadObject(int id, ISerializable& object);
    bool ReadRaw(void* data, size_t size);

    // Plain int fields read and write as the 4-byte int without a cast.
    static_assert(std::is_same_v<int, int32_t>);

    // The same, as Read of a std::map<std::string, std::string> checks it.
    bool Read(int id, CStringPairs& pairs);

    template <class T>
    bool Read(int id, T& value) {
        if (!Seek(id)) return m_failed;
        T temp{};
        if (ReadValue(temp)) return true;
        value = std::move(temp);
        return false;
    }

    // Whether the table holds id (reading).
    bool Has(int id) const;
    // Bytes left from the read position.
    size_t Remaining() const { return m_bytes.size() - m_position; }

    // Container elements one archive (its nested objects included) may
    // read: the memory a file can make the reader take stays in proportion
    // to what a real save holds.
    static constexpr size_t kMaxElements = size_t{1} << 22;

private:
    void Mark(int id);
    // Moves the read position to id's value; false when id is missing.
    bool Seek(int id);
    bool Fail() {
        m_failed = true;
        return true;
    }

    // Encodings of each value type (id 0 inside containers).
    void WriteValue(int32_t v) { WriteRaw4(static_cast<uint32_t>(v)); }
    void WriteValue(uint32_t v) { WriteRaw4(v); }
    void WriteValue(bool v) { m_out->push_back(v ? 1 : 0); }
    void WriteValue(uint8_t v) { m_out->push_back(v); }
    void WriteValue(std::string_view v) { WriteString(0, v); }
    void WriteValue(const ISerializable& v) { WriteObject(0, v); }
    template <class A, class B>
    void WriteValue(const std::pair<A, B>& v) {
        WriteValue(v.first);
        WriteValue(v.second);
    }
    template <class T>
    void WriteSequence(const T& c) {
        WriteRaw4(static_cast<uint32_t>(c.size()));
        for (const auto& e : c) WriteValue(e);
    }
    template <class T>
    void WriteValue(const std::vector<T>& c) {
        WriteSequence(c);
    }
    template <class T>
    void WriteValue(const std::list<T>& c) {
        WriteSequence(c);
    }
    template <class T>
    void WriteValue(const std::deque<T>& c) {
        WriteSequence(c);
    }
    template <class T>
    void WriteValue(const std::set<T>& c) {
        WriteSequence(c);
    }
    template <class K, class V>
    void WriteValue(const std::map<K, V>& c) {
        WriteRaw4(static_cast<uint32_t>(c.size()));
        for (const auto& [k, v] : c) {
            WriteValue(k);
            WriteValue(v);
        }
    }
    void WriteRaw4(uint32_t v);
    // Where the next value goes, counted from this archive's first value.
    uint32_t WrittenSize() const { return static_cast<uint32_t>(m_out->size() - m_base); }
    // The table as Finish writes it, into exactly TableSize() bytes.
    uint32_t TableSize() const { return 4 + 8 * static_cast<uint32_t>(m_table.size()); }
    void StoreTable(uint8_t* out) const;

    bool ReadValue(int32_t& v);
    bool ReadValue(uint32_t& v);
    bool ReadValue(bool& v);
    bool ReadValue(uint8_t& v);
    bool ReadValue(std::string& v);
    // A view of the archive's bytes, which the caller keeps alive.
    bool ReadValue(std::string_view& v);
    bool ReadValue(ISerializable& v);
    template <class A, class B>
    bool ReadValue(std::pair<A, B>& v) {
        return ReadValue(v.first) || ReadValue(v.second);
    }
    // True when count elements of at least minSize bytes each cannot be there.
    bool ReadCount(uint32_t& count, size_t minSize);
    template <class C>
    bool ReadSequence(C& c) {
        uint32_t n;
        if (ReadCount(n, SArchiveMinSize<typename C::value_type>::kValue)) return true;
        c.clear();
        for (uint32_t i = 0; i < n; ++i) {
            typename C::value_type e{};
            if (ReadValue(e)) return true;
            c.push_back(std::move(e));
        }
        return false;
    }
    template <class T>
    bool ReadValue(std::vector<T>& c) {
        return ReadSequence(c);
    }
    template <class T>
    bool ReadValue(std::list<T>& c) {
        return ReadSequence(c);
    }
    template <class T>
    bool ReadValue(std::deque<T>& c) {
        return ReadSequence(c);
    }
    template <class T>
    bool ReadValue(std::set<T>& c) {
        uint32_t n;
        if (ReadCount(n, SArchiveMinSize<T>::kValue)) return true;
        c.clear();
        for (uint32_t i = 0; i < n; ++i) {
            T e{};
            if (ReadValue(e)) return true;
            c.insert(std::move(e));
        }
        return false;
    }
    template <class K, class V>
    bool ReadValue(std::map<K, V>& c) {
        uint32_t n;
        if (ReadCount(n, SArchiveMinSize<K>::kValue + SArchiveMinSize<V>::kValue)) return true;
        c.clear();
        for (uint32_t i = 0; i < n; ++i) {
            K k{};
            V v{};
            if (ReadValue(k) || ReadValue(v)) return true;
            InsertInKeyOrder(c, std::move(k), std::move(v));
        }
        return false;
    }

    bool m_reading = false;
    bool m_failed = false;
    // Writing. A nested object writes into its parent's buffer, after the
    // parent's values, so that the whole save is built in one buffer.
    std::vector<uint8_t> m_own;
    std::vector<uint8_t>* m_out = &m_own;
    size_t m_base = 0;                // where this archive's values begin in *m_out
    std::map<int, uint32_t> m_table;  // id -> data position (before the table)
    std::vector<uint8_t> m_verbatim;
    bool m_hasVerbatim = false;
    std::vector<std::shared_ptr<ISerializerExtension>> m_extensions;
    // Reading.
    std::span<const uint8_t> m_bytes;
    std::map<int, uint32_t> m_offsets;  // id -> offset from the archive start
    size_t m_position = 0;
    // Elements left to read, shared with the nested archives.
    std::shared_ptr<size_t> m_elementBudget;
};

// One field list serves saving and loading: an object lists its fields once,
//     template <class Self, class Fields>
//     static void VisitFields(Self& self, Fields& field) { field(1, self.a); ... }
// and Save visits it with a CFieldSaver, Load with a CFieldLoader.
class CFieldSaver {
public:
    static constexpr bool kLoading = false;
    explicit CFieldSaver(CArchive& archive) : m_archive(archive) {}
    template <class T>
    void operator()(int id, const T& value) {
        m_archive.Write(id, value);
    }

private:
    CArchive& m_archive;
};

// Missing ids leave their fields as they were.
class CFieldLoader {
public:
    static constexpr bool kLoading = true;
    explicit CFieldLoader(CArchive& archive) : m_archive(archive) {}
    template <class T>
    void operator()(int id, T& value) {
        m_archive.Read(id, value);
    }

private:
    CArchive& m_archive;
};

}  // namespace velmora
