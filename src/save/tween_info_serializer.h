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

// Definitions per message layer name, as saved games hold one list type:
// map name -> list, each definition a CTweenInfoObject.
using CSceneTweenMap = std::map<std::string, std::list<CTweenInfo>>;
void WriteSceneTweens(CArchive& archive, int id, const CSceneTweenMap& tweens);
// True when the archive is corrupt; a missing id leaves tweens unchanged.
bool ReadSceneTweens(CArchive& archive, int id, CSceneTweenMap& tweens);

}  // namespace velmora
