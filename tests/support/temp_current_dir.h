// A fresh temporary folder that is the current folder while it lives, for
// tests of code that finds its files by relative name.
#pragma once

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace velmora::test {

class CTempCurrentDir {
public:
    explicit CTempCurrentDir(const std::string& prefix) : m_dir(prefix), m_previous(platform::GetCurrentDir()) {
        platform::SetCurrentDir(m_dir.Path().string());
        platform::ClearPathCache();
    }
    // Leaves the folder before it is removed.
    ~CTempCurrentDir() { platform::SetCurrentDir(m_previous); }

    const std::filesystem::path& Path() const { return m_dir.Path(); }

private:
    CTempDir m_dir;
    std::string m_previous;
};

}  // namespace velmora::test
