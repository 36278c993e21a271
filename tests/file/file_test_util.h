// Scratch directories and small file helpers for the file tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file/file.h"
#include "file/pack_file.h"
#include "file/pack_writer.h"
#include "platform/file_system.h"
#include "support/file_bytes.h"

namespace velmora::test {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Little-endian fields for archives laid out by hand; written out here rather
// than with the engine's own helpers, so the reader is checked independently.
inline void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put32(Bytes& b, uint32_t v) {
    b.resize(b.size() + 4);
    Set32(b, b.size() - 4, v);
}

inline std::string ReadRest(CFile& file) {
    std::string out;
    char buffer[4096];
    while (size_t n = file.Read(buffer, sizeof buffer)) out.append(buffer, n);
    return out;
}

// Writes an archive of small text entries. True on failure.
inline bool WritePack(const std::string& path, EPackFormat format,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    CPackWriter writer(format);
    for (const auto& [name, text] : entries) writer.AddBytes(name, ToBytes(text));
    return writer.Write(path);
}

// Runs a test inside a fresh empty directory with an empty archive registry.
class CScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        m_dir = std::filesystem::temp_directory_path() /
                ("velmora-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_previous = platform::GetCurrentDir();
        ASSERT_FALSE(platform::SetCurrentDir(m_dir.string()));
        platform::ClearPathCache();
        CPackFile::ClearCache();
        CPackFile::SetGameArchivePath("");
        CPackFile::SetArchiveExtension(".pfs");
    }
    void TearDown() override {
        CPackFile::ClearCache();
        CPackFile::SetGameArchivePath("");
        platform::SetCurrentDir(m_previous);
        platform::ClearPathCache();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::filesystem::path m_dir;
    std::string m_previous;
};

}  // namespace velmora::test
