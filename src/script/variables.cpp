#include "script/variables.h"

namespace velmora {

CVariant* CVariables::Find(std::string_view name) {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

int32_t CVariables::GetInt(std::string_view name) {
    const CVariant* v = Find(name);
    return v ? v->ToInt() : 0;
}

std::string CVariables::GetString(std::string_view name) {
    const CVariant* v = Find(name);
    return v ? v->ToString() : std::string();
}

CVariant& CVariables::Slot(std::string_view name) {
    auto it = values_.find(name);
    if (it == values_.end()) it = values_.emplace(std::string(name), CVariant()).first;
    return it->second;
}

void CVariables::SetInt(std::string_view name, int32_t number) { Slot(name).SetInt(number); }

void CVariables::SetString(std::string_view name, std::string_view text) { Slot(name).SetString(std::string(text)); }

void CVariables::Delete(std::string_view name) {
    if (name.empty()) {
        values_.clear();
        return;
    }
    if (auto it = values_.find(name); it != values_.end()) {
        values_.erase(it);
        return;
    }
    std::string prefix(name);
    prefix += '.';
    auto first = values_.lower_bound(prefix);
    auto last = first;
    while (last != values_.end() && last->first.compare(0, prefix.size(), prefix) == 0) ++last;
    values_.erase(first, last);
}

}  // namespace velmora
