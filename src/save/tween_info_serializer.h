// Text tween definitions held in "any" values, written as nested objects.
#pragma once

#include <list>
#include <map>
#include <string>

#include "file/archive.h"
#include "save/save_data.h"
#include "text/tween_info.h"

namespace velmora {

class CSaveData::CTweenInfoSerializer : public ISerializerExtension {
public:
    bool Save(CArchive& archive, const std::any& value) override;
    bool Load(CArchive& archive, std::any& value) override;
};

// The nested object of one definition: ids 5 property, 8 entire, 4 ease,
// 3 diff, 7 time, 6 delay, 9 random delay, 2 yoyo, 1 out.
class CTweenInfoObject : public ISerializable {
public:
    CTweenInfo info;

    CTweenInfoObject() = default;
    explicit CTweenInfoObject(const CTweenInfo& definition) : info(definition) {}
    void Save(CArchive& archive) const override;
    void Load(CArchive& archive) override;
};

// Definitions per message layer name, as saved games hold one list type:
// map name -> list, each definition a nested object as above.
using CSceneTweenMap = std::map<std::string, std::list<CTweenInfo>>;
void WriteSceneTweens(CArchive& archive, int id, const CSceneTweenMap& tweens);
// True when the archive is corrupt; a missing id leaves tweens unchanged.
bool ReadSceneTweens(CArchive& archive, int id, CSceneTweenMap& tweens);

}  // namespace velmora
