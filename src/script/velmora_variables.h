// The engine's variable store: name spaces by prefix ("g." persistent, "s."
// engine status, "t." temporary, anything else saved per slot), a stack of
// local scopes for calls and macros, and serialisation for save data.
#pragma once

#include <list>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "file/archive.h"
#include "script/compute.h"

namespace velmora {

class CScriptBlock;

class CVelmoraVariables : public CCompute, public ISerializable {
public:
    CVelmoraVariables() = default;
    explicit CVelmoraVariables(int encoding) { SetEncoding(encoding); }

    // The top local scope wins when it has the name; otherwise this store.
    // GetInt and GetString read through this too.
    CVariant* Find(std::string_view name) override;
    // Always store here (never in a scope); an unchanged value does nothing;
    // a change to a "g." name sets the global-data-changed flag.
    void SetInt(std::string_view name, int32_t number) override;
    void SetString(std::string_view name, std::string_view text) override;

    // Local scopes: one per active call or macro call.
    void PushLocalScope();
    void PopLocalScope();
    // nullptr without scopes.
    CVelmoraVariables* TopLocalScope();
    const std::list<CVelmoraVariables>& LocalScopes() const { return m_scopes; }

    bool IsGlobalDataChanged() const { return m_globalChanged; }
    void SetGlobalDataChanged(bool changed) { m_globalChanged = changed; }

    // Ids 1 quote set, 2 game variables (no "g.", "s.", "t."), 3 scopes.
    // Loading replaces every variable; restored values are strings.
    void Save(CArchive& archive) const override;
    void Load(CArchive& archive) override;

    // A saved store read but not yet applied, so that a saved game can be
    // read whole before anything of the running one changes. Its values are
    // views of the archive's bytes, which must outlive it. Each part is
    // kept only when it was there and read whole.
    class CSaved : public ISerializable {
    public:
        explicit CSaved(bool withScopes = true) : m_withScopes(withScopes) {}
        void Save(CArchive& archive) const override;
        void Load(CArchive& archive) override;

    private:
        friend class CVelmoraVariables;
        bool m_withScopes;
        std::optional<std::set<char>> m_quotes;
        std::optional<CStringPairs> m_values;
        std::optional<std::list<CVelmoraVariables>> m_scopes;
    };
    // Takes over what saved holds, as Load would. The entries of spare (or,
    // without them, this store's own) are reused for the names they share
    // with the saved values.
    void Apply(CSaved&& saved, Map spare = {});
    // Hands this store's own entries over, leaving it empty.
    Map TakeValues();

private:
    // The top local scope's own entry, or nullptr.
    CVariant* FindInScope(std::string_view name);

    // Not a std::deque: scopes are the element type's own class, and pointers
    // to them must stay valid while others are pushed.
    std::list<CVelmoraVariables> m_scopes;
    bool m_globalChanged = false;
};

// Whether a variable belongs to the per-slot save (no "g.", "s.", "t.").
bool IsSlotVariable(std::string_view name);

// The `$` convention of tag parameters: a value beginning with k `$`
// characters loses them and is evaluated k times; others are returned as is.
std::string ExpandDollar(CCompute& variables, std::string_view value);
// ExpandDollar over every parameter of a block.
void ExpandDollarParameters(CCompute& variables, CScriptBlock& block);

}  // namespace velmora
