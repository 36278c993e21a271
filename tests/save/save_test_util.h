// A fresh save directory per test, set as "SaveDataPath".
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/dynamic_variables.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace velmora::test {

// Bytes written as a list of small numbers and characters.
inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    // Taking ints lets characters and values such as 0xE8 share one list without narrowing errors;
    // each is cut to its low eight bits.
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

class CTempSaveDir {
public:
    // Members are built before the constructor body runs, so the directory path is already valid
    // here. The setting lives in a shared instance: a second object created meanwhile would
    // redirect paths away from the first.
    CTempSaveDir() { CDynamicVariables::Instance().SetString("SaveDataPath", Path()); }
    std::string Path() const { return m_dir.Path().string(); }
    std::string File(const std::string& name) const { return Path() + "/" + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

    std::vector<uint8_t> Read(const std::string& name) const { return ReadBytes(File(name)); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const { WriteBytes(File(name), bytes); }
    void Remove(const std::string& name) const { std::filesystem::remove(File(name)); }

private:
    CTempDir m_dir{"velmora_save_"};
};

}  // namespace velmora::test
