#include "script/variables.h"

namespace velmora {

CVariant* CVariables::Find(std::string_view name) {
    auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : &it->second;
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
    auto it = m_values.find(name);
    if (it == m_values.end()) it = m_values.emplace(std::string(name), CVariant()).first;
    return it->second;
}

void CVariables::SetInt(std::string_view name, int32_t number) { Slot(name).SetInt(number); }

void CVariables::SetString(std::string_view name, std::string_view text) { Slot(name).SetString(std::string(text)); }

void CVariables::Delete(std::string_view name) {
    if (name.empty()) {
        m_values.clear();
        return;
    }
    if (auto it = m_values.find(name); it != m_values.end()) {
        m_values.erase(it);
        return;
    }
    std::string prefix(name);
    prefix += '.';
    auto first = m_values.lower_bound(prefix);
    auto last = first;
    while (last != m_values.end() && last->first.compare(0, prefix.size(), prefix) == 0) ++last;
    m_values.erase(first, last);
}

}  // namespace velmora
