// A fresh folder under the system's temporary folder, removed with its
// owner. The random name keeps test programs that run at once apart.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace velmora::test {

class CTempDir {
public:
    explicit CTempDir(const std::string& prefix) {
        std::random_device random;
        m_path =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~CTempDir() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace velmora::test
