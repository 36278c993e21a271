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
    explicit CTempCurrentDir(const std::string& prefix) : dir_(prefix), previous_(platform::GetCurrentDir()) {
        platform::SetCurrentDir(dir_.path().string());
        platform::ClearPathCache();
    }
    // Leaves the folder before it is removed.
    ~CTempCurrentDir() { platform::SetCurrentDir(previous_); }

    const std::filesystem::path& path() const { return dir_.path(); }

private:
    CTempDir dir_;
    std::string previous_;
};

}  // namespace velmora::test
