// In-memory game files for loader and cache tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/file_factory.h"
#include "graphics/jpg_loader.h"
#include "graphics/png_loader.h"
#include "graphics/psd_loader.h"

namespace velmora::test {

using FileMap = std::map<std::string, std::vector<uint8_t>>;

// Serves files from a map of names to bytes, so that loaders and caches can be tested without a
// disk. The factory owns the map and its files refer to it, so the factory must outlive them. An
// open file holds a pointer to its bytes and a position that Read and Seek move. LoadImageBytes
// puts such a factory behind the image loaders, while ReadFixture reads through CFileFactory
// instead.
class CMemoryFile : public CFile {
public:
    explicit CMemoryFile(const FileMap& files) : m_files(files) {}
    bool Open(std::string_view name) override {
        auto it = m_files.find(std::string(name));
        // A failed open returns before any member changes.
        if (it == m_files.end()) return true;
        m_data = &it->second;
        m_pos = 0;
        m_name = it->first;
        return false;
    }
    const std::string& GetName() const override { return m_name; }
    size_t Read(void* buffer, size_t length) override {
        if (!m_data) return 0;
        // The subtraction cannot wrap, because Seek keeps m_pos within the size. With 10 bytes and
        // the position at 8, a request for 4 reads 2.
        const size_t n = std::min(length, m_data->size() - m_pos);
        if (n == 0) return 0;
        std::memcpy(buffer, m_data->data() + m_pos, n);
        m_pos += n;
        return n;
    }
    int Seek(int64_t offset, int origin) override {
        if (!m_data) return -1;
        // Origins follow fseek: 0 is the start, 1 the current position, and other values count
        // from the end.
        const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m_pos) : int64_t(m_data->size());
        const int64_t at = base + offset;
        // The end itself is a valid position, where Read returns 0. A refused seek leaves the
        // position as it was.
        if (at < 0 || at > int64_t(m_data->size())) return -1;
        m_pos = size_t(at);
        return 0;
    }
    int64_t Tell() override { return m_data ? int64_t(m_pos) : -1; }
    int64_t Size() override { return m_data ? int64_t(m_data->size()) : -1; }
    int Close() override {
        m_data = nullptr;
        return 0;
    }

private:
    const FileMap& m_files;
    // Null while no file is open, which the other methods test first. It points into the map, so
    // the entry must not be erased while the file is open.
    const std::vector<uint8_t>* m_data = nullptr;
    size_t m_pos = 0;
    std::string m_name;
};

class CMemoryFileFactory : public IFileFactory {
public:
    FileMap files;
    std::shared_ptr<CFile> Create() override { return std::make_shared<CMemoryFile>(files); }
};

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::vector<uint8_t> data;
    CFileFactory factory;
    EXPECT_FALSE(ReadWholeFile(factory, "data/" + name, data)) << name;
    return data;
}

// Loads bytes kept in memory under name through the engine's loaders (PNG,
// JPEG, PSD in that order). True on failure.
inline bool LoadImageBytes(const std::vector<uint8_t>& bytes, const std::string& name, ISurface& surface) {
    // Declared before the loaders, so it is destroyed after them.
    CMemoryFileFactory files;
    files.files[name] = bytes;
    CGraphicLoaders loaders(files);
    loaders.AddLoader(std::make_shared<CPng>());
    loaders.AddLoader(std::make_shared<CJpg>());
    loaders.AddLoader(std::make_shared<CPsdLoader>());
    return loaders.LoadFile(surface, name);
}

}  // namespace velmora::test
