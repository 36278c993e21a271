// The fuzz input as the one file of a game: a file factory whose files open
// only under the given name and read the input's bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file/file_factory.h"

namespace velmora::fuzz {

// Serves a byte buffer as a single named file held in memory. The factory copies the input, and
// the files it creates read that copy through a reference, each with its own position, so the
// factory must outlive them. A file has to be opened under the matching name first; until then
// reads give 0 bytes, and seeks and queries give -1.
class CInputFiles : public IFileFactory {
public:
    CInputFiles(std::string name, const uint8_t* data, size_t size)
        : m_name(std::move(name)), m_bytes(data, data + size) {}
    std::shared_ptr<CFile> Create() override { return std::make_shared<CInputFile>(*this); }

private:
    class CInputFile : public CFile {
    public:
        explicit CInputFile(const CInputFiles& files) : m_files(files) {}
        bool Open(std::string_view name) override {
            // Returns true on failure. A wrong name also closes a file that was open.
            m_open = name == m_files.m_name;
            m_position = 0;
            return !m_open;
        }
        size_t Read(void* buffer, size_t length) override {
            const auto& bytes = m_files.m_bytes;
            // Checking the position first keeps the subtraction below from wrapping. With 10
            // bytes, position 8 and length 4, two bytes are read.
            if (!m_open || length == 0 || m_position >= bytes.size()) return 0;
            const size_t n = std::min(length, bytes.size() - m_position);
            std::memcpy(buffer, bytes.data() + m_position, n);
            m_position += n;
            return n;
        }
        int Seek(int64_t offset, int origin) override {
            const auto size = static_cast<int64_t>(m_files.m_bytes.size());
            const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(m_position) : size;
            // The offset is limited to the size either way before it is added, so the sum cannot
            // overflow. Seeking exactly to the end is allowed; a refused seek leaves the position
            // alone.
            if (!m_open || offset > size || offset < -size || base + offset < 0 || base + offset > size) return -1;
            m_position = static_cast<size_t>(base + offset);
            return 0;
        }
        int64_t Tell() override { return m_open ? static_cast<int64_t>(m_position) : -1; }
        int64_t Size() override { return m_open ? static_cast<int64_t>(m_files.m_bytes.size()) : -1; }

    private:
        const CInputFiles& m_files;
        bool m_open = false;
        size_t m_position = 0;
    };

    std::string m_name;
    std::vector<uint8_t> m_bytes;
};

}  // namespace velmora::fuzz
