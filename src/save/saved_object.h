// An object kept as the nested archive it was read from and written back
// unchanged: for records whose owning class is not part of this build, so
// that loading and saving a game again loses nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "file/archive.h"

namespace velmora {

class CSavedObject : public ISerializable {
public:
    CSavedObject() = default;
    explicit CSavedObject(const ISerializable& object) {
        CArchive archive;
        object.Save(archive);
        m_bytes = archive.Finish();
    }

    // The nested archive, table included (empty: never set).
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    bool operator==(const CSavedObject& other) const { return m_bytes == other.m_bytes; }

    void Save(CArchive& archive) const override {
        if (!m_bytes.empty()) archive.SetVerbatim(m_bytes);
    }
    void Load(CArchive& archive) override {
        std::span<const uint8_t> bytes = archive.Bytes();
        m_bytes.assign(bytes.begin(), bytes.end());
    }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace velmora
