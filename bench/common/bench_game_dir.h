// A game folder in a temporary place holding one boot script, made the
// current folder and the save directory while it lives.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dynamic_variables.h"
#include "platform/file_system.h"

namespace velmora::bench {

class CBenchGameDir {
public:
    CBenchGameDir(const std::string& name, const std::string& mainScript)
        : m_dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir / "main.iet") << mainScript;
        m_old = platform::GetCurrentDir();
        platform::SetCurrentDir(m_dir.string());
        platform::ClearPathCache();
        CDynamicVariables& config = CDynamicVariables::Instance();
        config.SetString("ini.Boot", "main.iet");
        config.SetString("ini.Charset", "utf-8");
        config.SetString("SaveDataPath", m_dir.string());
    }
    ~CBenchGameDir() {
        platform::SetCurrentDir(m_old);
        std::filesystem::remove_all(m_dir);
    }
    CBenchGameDir(const CBenchGameDir&) = delete;
    CBenchGameDir& operator=(const CBenchGameDir&) = delete;

private:
    std::filesystem::path m_dir;
    std::string m_old;
};

}  // namespace velmora::bench
