#include "file/archive.h"

#include <cstring>

#include "file/byte_order.h"

namespace velmora {

CArchive::CArchive(std::span<const uint8_t> bytes) : reading_(true), bytes_(bytes) {
    if (bytes_.size() < 4) {
        failed_ = true;
        position_ = bytes_.size();
        return;
    }
    uint32_t count = Load32(bytes_.data());
    position_ = 4;
    if (count > (bytes_.size() - 4) / 8) {
        failed_ = true;
        position_ = bytes_.size();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        int id = static_cast<int32_t>(Load32(bytes_.data() + position_));
        uint32_t offset = Load32(bytes_.data() + position_ + 4);
        position_ += 8;
        offsets_[id] = offset;
    }
}

std::vector<uint8_t> CArchive::Finish() const {
    if (has_verbatim_) return verbatim_;
    const uint32_t table_size = 4 + 8 * static_cast<uint32_t>(table_.size());
    std::vector<uint8_t> out(table_size);
    Store32(out.data(), static_cast<uint32_t>(table_.size()));
    size_t at = 4;
    for (const auto& [id, pos] : table_) {
        Store32(out.data() + at, static_cast<uint32_t>(id));
        Store32(out.data() + at + 4, pos + table_size);
        at += 8;
    }
    // Copy the chunks without disturbing the writer.
    auto& stream = const_cast<CBinaryStream&>(data_);
    int size = stream.WrittenSize();
    if (size > 0) {
        const uint8_t* flat = stream.Flatten();
        out.insert(out.end(), flat, flat + size);
    }
    return out;
}

void CArchive::Mark(int id) {
    if (id != 0) table_[id] = static_cast<uint32_t>(data_.WrittenSize());
}

void CArchive::WriteRaw4(uint32_t v) {
    uint8_t b[4];
    Store32(b, v);
    data_.Write(b, 4);
}

void CArchive::WriteRaw(const void* data, size_t size) { data_.Write(data, static_cast<int>(size)); }

void CArchive::WriteInt(int id, int32_t value) { Write(id, value); }
void CArchive::WriteBool(int id, bool value) { Write(id, value); }
void CArchive::WriteByte(int id, uint8_t value) { Write(id, value); }

void CArchive::WriteString(int id, std::string_view value) {
    Mark(id);
    WriteRaw4(static_cast<uint32_t>(value.size()));
    if (!value.empty()) data_.Write(value.data(), static_cast<int>(value.size()));
}

void CArchive::WriteObject(int id, const ISerializable& object) {
    CArchive nested;
    nested.extensions_ = extensions_;
    object.Save(nested);
    std::vector<uint8_t> bytes = nested.Finish();
    Mark(id);
    WriteRaw4(static_cast<uint32_t>(bytes.size()));
    data_.Write(bytes.data(), static_cast<int>(bytes.size()));
}

bool CArchive::Has(int id) const { return offsets_.count(id) != 0; }

bool CArchive::Seek(int id) {
    if (id == 0) return true;
    auto it = offsets_.find(id);
    if (it == offsets_.end()) return false;
    if (it->second > bytes_.size()) {
        failed_ = true;
        return false;
    }
    position_ = it->second;
    return true;
}

bool CArchive::ReadRaw(void* data, size_t size) {
    if (Remaining() < size) return Fail();
    if (size) std::memcpy(data, bytes_.data() + position_, size);
    position_ += size;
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

bool CArchive::ReadCount(uint32_t& count) {
    if (ReadValue(count)) return true;
    // Every element takes at least one byte, so a larger count is a lie.
    if (count > Remaining()) return Fail();
    return false;
}

bool CArchive::ReadValue(std::string& v) {
    uint32_t n;
    if (ReadValue(n)) return true;
    if (n > Remaining()) return Fail();
    v.assign(reinterpret_cast<const char*>(bytes_.data() + position_), n);
    position_ += n;
    return false;
}

bool CArchive::ReadValue(ISerializable& v) {
    uint32_t n;
    if (ReadValue(n)) return true;
    if (n > Remaining()) return Fail();
    CArchive nested(bytes_.subspan(position_, n));
    nested.extensions_ = extensions_;
    position_ += n;
    if (nested.Failed()) return Fail();
    v.Load(nested);
    if (nested.Failed()) return Fail();
    return false;
}

bool CArchive::WriteAny(int id, const std::any& value) {
    uint32_t at = static_cast<uint32_t>(data_.WrittenSize());
    for (const auto& extension : extensions_) {
        if (extension->Save(*this, value)) {
            if (id != 0) table_[id] = at;
            return false;
        }
    }
    return true;
}

bool CArchive::ReadAny(int id, std::any& value) {
    if (!Seek(id)) return failed_;
    for (const auto& extension : extensions_)
        if (extension->Load(*this, value)) return failed_;
    return true;
}

bool CArchive::ReadInt(int id, int32_t& value) { return Read(id, value); }
bool CArchive::ReadBool(int id, bool& value) { return Read(id, value); }
bool CArchive::ReadByte(int id, uint8_t& value) { return Read(id, value); }
bool CArchive::ReadString(int id, std::string& value) { return Read(id, value); }

bool CArchive::ReadObject(int id, ISerializable& object) {
    if (!Seek(id)) return failed_;
    return ReadValue(object);
}

}  // namespace velmora
