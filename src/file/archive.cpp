/*
 * Packs values behind a table of ids and offsets, and reads them back with bounds checks. When
 * writing, each value is appended to one buffer shared with nested objects while its position is
 * noted, and the table goes in front once the values are complete. When reading, the constructor
 * checks the table, Seek moves to an id's value and the ReadValue overloads consume bytes from
 * there. Reads return true on failure and the failed flag is not cleared again, so a caller may
 * check it once at the end.
 */
#include "file/archive.h"

#include <cstring>

#include "file/byte_order.h"

namespace velmora {

CArchive::CArchive(std::span<const uint8_t> bytes)
    : m_reading(true), m_bytes(bytes), m_elementBudget(std::make_shared<size_t>(kMaxElements)) {
    // Moving the position to the end leaves nothing remaining, so a later read of even one byte
    // fails too.
    if (m_bytes.size() < 4) {
        m_failed = true;
        m_position = m_bytes.size();
        return;
    }
    uint32_t count = Load32(m_bytes.data());
    m_position = 4;
    // Dividing the size keeps a huge count from overflowing a product: 20 bytes leave room for (20
    // - 4) / 8 = 2 entries, so a count of 3 fails.
    if (count > (m_bytes.size() - 4) / 8) {
        m_failed = true;
        m_position = m_bytes.size();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        int id = static_cast<int32_t>(Load32(m_bytes.data() + m_position));
        uint32_t offset = Load32(m_bytes.data() + m_position + 4);
        m_position += 8;
        // Every value starts inside the bytes.
        if (offset >= m_bytes.size()) {
            m_failed = true;
            m_position = m_bytes.size();
            // Entries accepted so far are dropped, so that no id of a broken table can be found.
            m_offsets.clear();
            return;
        }
        m_offsets[id] = offset;
    }
}

void CArchive::StoreTable(uint8_t* out) const {
    // Positions were counted from the first value, so the table's own size is added: with two ids
    // the table takes 4 + 8 * 2 = 20 bytes, and a value at position 4 gets offset 24.
    const uint32_t tableSize = TableSize();
    Store32(out, static_cast<uint32_t>(m_table.size()));
    size_t at = 4;
    for (const auto& [id, pos] : m_table) {
        Store32(out + at, static_cast<uint32_t>(id));
        Store32(out + at + 4, pos + tableSize);
        at += 8;
    }
}

std::vector<uint8_t> CArchive::Finish() const& {
    if (m_hasVerbatim) return m_verbatim;
    std::vector<uint8_t> out;
    out.reserve(TableSize() + WrittenSize());
    out.resize(TableSize());
    StoreTable(out.data());
    out.insert(out.end(), m_out->begin() + static_cast<std::ptrdiff_t>(m_base), m_out->end());
    return out;
}

std::vector<uint8_t> CArchive::Finish() && {
    // A nested archive writes into its parent's buffer, which must not be moved away, so it falls
    // back to the copying form, as verbatim bytes do.
    if (m_hasVerbatim || m_out != &m_own) return static_cast<const CArchive&>(*this).Finish();
    // The table goes in front of the values already in place.
    m_own.insert(m_own.begin(), TableSize(), 0);
    StoreTable(m_own.data());
    m_table.clear();
    return std::move(m_own);
}

void CArchive::Mark(int id) {
    // Must run before the value is written, as the current end of the buffer is the value's start.
    // Marking an id again replaces its earlier position.
    if (id != 0) m_table[id] = WrittenSize();
}

void CArchive::WriteRaw4(uint32_t v) {
    uint8_t b[4];
    Store32(b, v);
    m_out->insert(m_out->end(), b, b + 4);
}

void CArchive::WriteRaw(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_out->insert(m_out->end(), bytes, bytes + size);
}

void CArchive::WriteInt(int id, int32_t value) { Write(id, value); }
void CArchive::WriteBool(int id, bool value) { Write(id, value); }
void CArchive::WriteByte(int id, uint8_t value) { Write(id, value); }

void CArchive::WriteString(int id, std::string_view value) {
    Mark(id);
    WriteRaw4(static_cast<uint32_t>(value.size()));
    WriteRaw(value.data(), value.size());
}

void CArchive::WriteObject(int id, const ISerializable& object) {
    Mark(id);
    // The size is known once the object is written: it goes in then.
    const size_t sizeAt = m_out->size();
    WriteRaw4(0);
    CArchive nested;
    nested.m_out = m_out;
    // The base is taken after the size field, so the nested positions start at 0 whatever the
    // parent has already written.
    nested.m_base = m_out->size();
    nested.m_extensions = m_extensions;
    object.Save(nested);
    if (nested.m_hasVerbatim) {
        // Anything Save wrote besides the verbatim bytes is discarded, since those bytes bring
        // their own table.
        m_out->resize(nested.m_base);
        m_out->insert(m_out->end(), nested.m_verbatim.begin(), nested.m_verbatim.end());
    } else {
        // The nested table in front of the nested values.
        m_out->insert(m_out->begin() + static_cast<std::ptrdiff_t>(nested.m_base), nested.TableSize(), 0);
        // The buffer's address is taken only after the insert, which may have reallocated it.
        nested.StoreTable(m_out->data() + nested.m_base);
    }
    // The stored size leaves out its own 4 bytes: with sizeAt 10 and a buffer grown to 40, it is
    // 26.
    Store32(m_out->data() + sizeAt, static_cast<uint32_t>(m_out->size() - sizeAt - 4));
}

bool CArchive::Has(int id) const { return m_offsets.count(id) != 0; }

bool CArchive::Seek(int id) {
    // Id 0 reads on from the current position, which is how container elements follow one another.
    if (id == 0) return true;
    auto it = m_offsets.find(id);
    if (it == m_offsets.end()) return false;
    if (it->second > m_bytes.size()) {
        m_failed = true;
        return false;
    }
    m_position = it->second;
    return true;
}

bool CArchive::ReadRaw(void* data, size_t size) {
    // On failure neither the destination nor the position changes.
    if (Remaining() < size) return Fail();
    if (size) std::memcpy(data, m_bytes.data() + m_position, size);
    m_position += size;
    return false;
}

bool CArchive::ReadValue(uint32_t& v) {
    uint8_t b[4];
    if (ReadRaw(b, 4)) return true;
    v = Load32(b);
    return false;
}

bool CArchive::ReadValue(int32_t& v) {
    uint32_t u;
    if (ReadValue(u)) return true;
    v = static_cast<int32_t>(u);
    return false;
}

bool CArchive::ReadValue(uint8_t& v) { return ReadRaw(&v, 1); }

bool CArchive::ReadValue(bool& v) {
    uint8_t b;
    if (ReadRaw(&b, 1)) return true;
    v = b != 0;
    return false;
}

bool CArchive::ReadCount(uint32_t& count, size_t minSize) {
    if (ReadValue(count)) return true;
    // With 40 bytes left and a minSize of 8, a count of 5 passes and 6 fails. Accepted counts are
    // taken off the shared budget, so many small containers cannot add up past the limit.
    if (count > Remaining() / minSize || count > *m_elementBudget) return Fail();
    *m_elementBudget -= count;
    return false;
}

bool CArchive::ReadValue(std::string_view& v) {
    uint32_t n;
    if (ReadValue(n)) return true;
    if (n > Remaining()) return Fail();
    v = {reinterpret_cast<const char*>(m_bytes.data() + m_position), n};
    m_position += n;
    return false;
}

bool CArchive::ReadValue(std::string& v) {
    std::string_view view;
    if (ReadValue(view)) return true;
    v.assign(view);
    return false;
}

std::string_view CStringPairs::Take(size_t& at) const {
    const uint32_t n = Load32(m_bytes.data() + at);
    const std::string_view text(reinterpret_cast<const char*>(m_bytes.data() + at + 4), n);
    at += 4 + size_t{n};
    return text;
}

bool CArchive::Read(int id, CStringPairs& pairs) {
    if (!Seek(id)) return m_failed;
    uint32_t count;
    if (ReadCount(count, SArchiveMinSize<std::pair<std::string, std::string>>::kValue)) return true;
    // The start lies after the count, so the kept span holds only the pairs. Walking every string
    // first is what lets Take go without bounds checks, and pairs stays unchanged if one fails.
    const size_t start = m_position;
    std::string_view skipped;
    for (uint32_t i = 0; i < count; ++i)
        if (ReadValue(skipped) || ReadValue(skipped)) return true;
    pairs.m_bytes = m_bytes.subspan(start, m_position - start);
    pairs.m_count = count;
    return false;
}

bool CArchive::ReadValue(ISerializable& v) {
    uint32_t n;
    if (ReadValue(n)) return true;
    if (n > Remaining()) return Fail();
    CArchive nested(m_bytes.subspan(m_position, n));
    nested.m_extensions = m_extensions;
    // Replaces the fresh budget made by the constructor with the parent's, otherwise every nested
    // object would get a full allowance.
    nested.m_elementBudget = m_elementBudget;
    // The parent steps over the whole object here, so fields that Load leaves unread do not
    // disturb what follows.
    m_position += n;
    if (nested.Failed()) return Fail();
    // Load returns nothing, so its errors show only in the nested flag, which is then passed up to
    // the parent.
    v.Load(nested);
    if (nested.Failed()) return Fail();
    return false;
}

bool CArchive::WriteAny(int id, const std::any& value) {
    // The position is noted before an extension writes, but entered in the table only once one has
    // accepted the value, so a declined value leaves no entry.
    const uint32_t at = WrittenSize();
    for (const auto& extension : m_extensions) {
        if (extension->Save(*this, value)) {
            if (id != 0) m_table[id] = at;
            return false;
        }
    }
    return true;
}

bool CArchive::ReadAny(int id, std::any& value) {
    if (!Seek(id)) return m_failed;
    for (const auto& extension : m_extensions)
        if (extension->Load(*this, value)) return m_failed;
    return true;
}

bool CArchive::ReadInt(int id, int32_t& value) { return Read(id, value); }
bool CArchive::ReadBool(int id, bool& value) { return Read(id, value); }
bool CArchive::ReadByte(int id, uint8_t& value) { return Read(id, value); }
bool CArchive::ReadString(int id, std::string& value) { return Read(id, value); }

// Reads straight into the object rather than a temporary, so a failure midway can leave it partly
// loaded.
bool CArchive::ReadObject(int id, ISerializable& object) {
    if (!Seek(id)) return m_failed;
    return ReadValue(object);
}

}  // namespace velmora
