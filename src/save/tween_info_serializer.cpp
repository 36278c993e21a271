/*
 * Turns text tween definitions into archive objects and back by wrapping each CTweenInfo in a
 * CTweenInfoObject, either alone inside an "any" value or in lists per name. The serializer
 * methods return true when the value is of their type, while ReadSceneTweens returns true on a
 * corrupt archive.
 */
#include "save/tween_info_serializer.h"

namespace velmora {

bool CSaveData::CTweenInfoSerializer::Save(CArchive& archive, const std::any& value) {
    const CTweenInfo* info = std::any_cast<CTweenInfo>(&value);
    if (!info) return false;
    archive.WriteObject(0, CTweenInfoObject(*info));
    return true;
}

bool CSaveData::CTweenInfoSerializer::Load(CArchive& archive, std::any& value) {
    CTweenInfo* info = std::any_cast<CTweenInfo>(&value);
    if (!info) return false;
    // Works on a copy: a failed read leaves the value as it was, yet the result stays true because
    // the type matched.
    CTweenInfoObject object(*info);
    if (!archive.ReadObject(0, object)) *info = object.info;
    return true;
}

namespace {
using CSceneTweenObjects = std::map<std::string, std::list<CTweenInfoObject>>;
}  // namespace

void WriteSceneTweens(CArchive& archive, int id, const CSceneTweenMap& tweens) {
    CSceneTweenObjects objects;
    for (const auto& [name, list] : tweens) {
        std::list<CTweenInfoObject>& out = objects[name];
        for (const CTweenInfo& info : list) out.emplace_back(info);
    }
    archive.Write(id, objects);
}

bool ReadSceneTweens(CArchive& archive, int id, CSceneTweenMap& tweens) {
    if (!archive.Has(id)) return archive.Failed();
    CSceneTweenObjects objects;
    if (archive.Read(id, objects)) return true;
    // Cleared only after the whole read succeeded, so a corrupt archive leaves tweens unchanged.
    tweens.clear();
    for (const auto& [name, list] : objects) {
        std::list<CTweenInfo>& out = tweens[name];
        for (const CTweenInfoObject& object : list) out.push_back(object.info);
    }
    return false;
}

}  // namespace velmora
