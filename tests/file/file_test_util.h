// Scratch directories and small file helpers for the file tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/pack_file.h"
#include "platform/file_system.h"

namespace velmora::test {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadRest(CFile& file) {
    std::string out;
    char buffer[4096];
    while (size_t n = file.Read(buffer, sizeof buffer)) out.append(buffer, n);
    return out;
}

// Runs a test inside a fresh empty directory with an empty archive registry.
class CScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("velmora-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        previous_ = platform::GetCurrentDir();
        ASSERT_FALSE(platform::SetCurrentDir(dir_.string()));
        platform::ClearPathCache();
        CPackFile::ClearCache();
        CPackFile::SetGameArchivePath("");
        CPackFile::SetArchiveExtension(".pfs");
    }
    void TearDown() override {
        CPackFile::ClearCache();
        CPackFile::SetGameArchivePath("");
        platform::SetCurrentDir(previous_);
        platform::ClearPathCache();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
    std::string previous_;
};

}  // namespace velmora::test
