// The plain variable store: name -> value, names case-sensitive.
#pragma once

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
    CVariables(const CVariables&) = default;
    CVariables& operator=(const CVariables&) = default;
    CVariables(CVariables&&) = default;
    CVariables& operator=(CVariables&&) = default;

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
    Map m_values;

private:
    // This store's entry for name, created when absent.
    CVariant& Slot(std::string_view name);
};

}  // namespace velmora
