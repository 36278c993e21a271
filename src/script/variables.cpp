/*
 * Named values in an ordered map, with a small table that remembers entries already found. Find
 * and Slot try that table before the map; only Slot creates a missing entry. Whatever removes or
 * replaces entries must also forget the lookups, or they would refer to entries that are gone.
 */
#include "script/variables.h"

#include "base/slot_hash.h"

namespace velmora {

CVariables& CVariables::operator=(const CVariables& other) {
    if (this == &other) return *this;
    m_values = other.m_values;
    ForgetLookups();
    return *this;
}

CVariables& CVariables::operator=(CVariables&& other) noexcept {
    if (this == &other) return *this;
    m_values = std::move(other.m_values);
    ForgetLookups();
    // The moved entries now belong to this object, so other must not keep reaching them.
    other.ForgetLookups();
    return *this;
}

size_t CVariables::LookupSlot(std::string_view name) { return SlotHash(name) % kLookups; }

CVariant* CVariables::Find(std::string_view name) {
    if (CVariant* value = Remembered(name)) return value;
    auto it = m_values.find(name);
    if (it == m_values.end()) return nullptr;
    Remember(it);
    return &it->second;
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
    if (CVariant* value = Remembered(name)) return *value;
    auto it = m_values.find(name);
    if (it == m_values.end()) it = m_values.emplace(std::string(name), CVariant()).first;
    Remember(it);
    return it->second;
}

void CVariables::SetInt(std::string_view name, int32_t number) { Slot(name).SetInt(number); }

void CVariables::SetString(std::string_view name, std::string_view text) { Slot(name).SetString(std::string(text)); }

void CVariables::Delete(std::string_view name) {
    // Done before any erase, for all three cases below.
    ForgetLookups();
    if (name.empty()) {
        m_values.clear();
        return;
    }
    if (auto it = m_values.find(name); it != m_values.end()) {
        m_values.erase(it);
        return;
    }
    // Reached only when the exact name is absent. Deleting "a" then removes "a.0" and "a.size" but
    // not "ab", since the dot is part of the prefix; sorted keys keep these entries adjacent.
    std::string prefix(name);
    prefix += '.';
    auto first = m_values.lower_bound(prefix);
    auto last = first;
    while (last != m_values.end() && last->first.compare(0, prefix.size(), prefix) == 0) ++last;
    m_values.erase(first, last);
}

}  // namespace velmora
