// The plain variable store: name -> value, names case-sensitive.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "script/variant.h"

namespace velmora {

class CVariables {
public:
    using Map = std::map<std::string, CVariant, std::less<>>;

    CVariables() = default;
    virtual ~CVariables() = default;
    // The remembered look-ups point into the map they came from: a copy or
    // a move starts without them.
    CVariables(const CVariables& other) : m_values(other.m_values) {}
    CVariables& operator=(const CVariables& other);
    CVariables(CVariables&& other) noexcept : m_values(std::move(other.m_values)) { other.ForgetLookups(); }
    CVariables& operator=(CVariables&& other) noexcept;

    // nullptr when absent.
    virtual CVariant* Find(std::string_view name);
    // 0 / "" when absent (looked up through Find).
    virtual int32_t GetInt(std::string_view name);
    virtual std::string GetString(std::string_view name);
    // Create the variable when absent.
    virtual void SetInt(std::string_view name, int32_t number);
    virtual void SetString(std::string_view name, std::string_view text);
    // "" deletes everything; an existing name deletes that variable; any other
    // name deletes every variable below name + "." (a whole array or record).
    virtual void Delete(std::string_view name);

    // This store's own variables (no scopes), ordered by name.
    const Map& All() const { return m_values; }

protected:
    // Must follow anything that takes entries out of m_values.
    void ForgetLookups() { m_lookups.fill({}); }

    Map m_values;

private:
    // This store's entry for name, created when absent.
    CVariant& Slot(std::string_view name);
    // Scripts read the same few names over and over: the last entry found
    // for each of a few slots spares the walk down the map.
    struct SLookup {
        const std::string* name = nullptr;
        CVariant* value = nullptr;
    };
    static constexpr size_t kLookups = 64;
    static size_t LookupSlot(std::string_view name);
    // The entry remembered for name, or nullptr.
    CVariant* Remembered(std::string_view name) {
        const SLookup& slot = m_lookups[LookupSlot(name)];
        return slot.name && *slot.name == name ? slot.value : nullptr;
    }
    void Remember(Map::iterator it) { m_lookups[LookupSlot(it->first)] = {&it->first, &it->second}; }

    std::array<SLookup, kLookups> m_lookups{};
};

}  // namespace velmora
