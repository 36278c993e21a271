#include "script/script_block.h"

#include <cstdlib>

namespace velmora {

const std::string& CScriptBlock::Empty() {
    static const std::string empty;
    return empty;
}

const std::string& CScriptBlock::Get(const std::string& key, const std::string& fallback) const {
    auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

bool CScriptBlock::GetBool(const std::string& key, bool fallback) const {
    auto it = params.find(key);
    if (it == params.end()) return fallback;
    return it->second != "0";
}

int CScriptBlock::GetInt(const std::string& key, int fallback) const {
    auto it = params.find(key);
    if (it == params.end()) return fallback;
    return std::atoi(it->second.c_str());
}

void CScriptBlock::Save(CArchive& archive) const {
    archive.Write(2, static_cast<int32_t>(line));
    archive.Write(3, name);
    archive.Write(4, params);
}

void CScriptBlock::Load(CArchive& archive) {
    int32_t kind = -1;
    int32_t l = line;
    archive.Read(1, kind);
    archive.Read(2, l);
    line = l;
    archive.Read(3, name);
    archive.Read(4, params);
    // Old files stored text elements with their text in the name.
    if (kind == 0) {
        params["data"] = name;
        name = "print";
    }
}

}  // namespace velmora
