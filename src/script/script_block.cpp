#include "script/script_block.h"

#include <cstdlib>

namespace velmora {

const std::string& CScriptBlock::Empty() {
    static const std::string kEmpty;
    return kEmpty;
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

template <class Self, class Fields>
void CScriptBlock::VisitFields(Self& self, Fields& field) {
    field(2, self.line);
    field(3, self.name);
    field(4, self.params);
}

void CScriptBlock::Save(CArchive& archive) const {
    CFieldSaver saver(archive);
    VisitFields(*this, saver);
}

void CScriptBlock::Load(CArchive& archive) {
    // Id 1, an element kind, is only read: 0 marks a text element.
    int32_t kind = -1;
    archive.Read(1, kind);
    CFieldLoader loader(archive);
    VisitFields(*this, loader);
    // Old files stored text elements with their text in the name.
    if (kind == 0) {
        params["data"] = name;
        name = "print";
    }
}

}  // namespace velmora
