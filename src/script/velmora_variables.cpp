#include "script/velmora_variables.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "script/script_block.h"

namespace velmora {

namespace {

bool IsGlobalName(std::string_view name) { return name.size() >= 2 && name[0] == 'g' && name[1] == '.'; }

}  // namespace

bool IsSlotVariable(std::string_view name) {
    if (name.size() < 2 || name[1] != '.') return true;
    return name[0] != 'g' && name[0] != 's' && name[0] != 't';
}

CVariant* CVelmoraVariables::Find(std::string_view name) {
    if (CVariant* v = FindInScope(name)) return v;
    return CVariables::Find(name);
}

CVariant* CVelmoraVariables::FindInScope(std::string_view name) {
    return m_scopes.empty() ? nullptr : m_scopes.back().CVariables::Find(name);
}

// Both setters look the name up once: a value that is this store's own is
// changed in place.
void CVelmoraVariables::SetInt(std::string_view name, int32_t number) {
    CVariant* scoped = FindInScope(name);
    CVariant* own = scoped ? nullptr : CVariables::Find(name);
    if (const CVariant* v = scoped ? scoped : own; v && v->ToInt() == number) return;
    if (IsGlobalName(name)) m_globalChanged = true;
    if (own)
        own->SetInt(number);
    else
        CVariables::SetInt(name, number);
}

void CVelmoraVariables::SetString(std::string_view name, std::string_view text) {
    CVariant* scoped = FindInScope(name);
    CVariant* own = scoped ? nullptr : CVariables::Find(name);
    if (const CVariant* v = scoped ? scoped : own; v && v->ToString() == text) return;
    if (IsGlobalName(name)) m_globalChanged = true;
    if (own)
        own->SetString(std::string(text));
    else
        CVariables::SetString(name, text);
}

void CVelmoraVariables::PushLocalScope() { m_scopes.emplace_back(Encoding()); }

void CVelmoraVariables::PopLocalScope() {
    if (!m_scopes.empty()) m_scopes.pop_back();
}

CVelmoraVariables* CVelmoraVariables::TopLocalScope() { return m_scopes.empty() ? nullptr : &m_scopes.back(); }

void CVelmoraVariables::Save(CArchive& archive) const {
    std::set<uint8_t> quotes;
    for (char c : Quotes()) quotes.insert(static_cast<uint8_t>(c));
    archive.Write(1, quotes);
    // In name order already: written as the map it is read back into,
    // without building one.
    std::vector<std::pair<std::string, std::string>> saved;
    saved.reserve(m_values.size());
    for (const auto& [name, value] : m_values)
        if (IsSlotVariable(name)) saved.emplace_back(name, value.ToString());
    archive.Write(2, saved);
    archive.Write(3, m_scopes);
}

namespace {

// A scope as stored: scopes never hold scopes of their own, so nested ones
// in a file are skipped rather than followed.
class CScopeReader : public ISerializable {
public:
    CVelmoraVariables scope;
    void Save(CArchive& archive) const override { scope.Save(archive); }
    void Load(CArchive& archive) override { scope.LoadValues(archive); }
};

}  // namespace

void CVelmoraVariables::LoadValues(CArchive& archive) {
    std::set<uint8_t> quotes;
    if (archive.Has(1) && !archive.Read(1, quotes)) {
        std::set<char> chars;
        for (uint8_t c : quotes) chars.insert(static_cast<char>(c));
        SetQuotes(std::move(chars));
    }
    // Read whole before anything changes: the pairs as written (in name
    // order, unless a hand-made file says otherwise).
    std::vector<std::pair<std::string, std::string>> saved;
    if (archive.Has(2) && !archive.Read(2, saved)) {
        // Straight into this store: the scopes being replaced must not hide
        // a name from the unchanged-value check. The old entries' nodes take
        // the new names and values, so a load allocates no map nodes.
        Map values;
        for (auto& [name, text] : saved) {
            CVariant value;
            value.SetString(std::move(text));
            if (m_values.empty()) {
                InsertInKeyOrder(values, std::move(name), std::move(value));
                continue;
            }
            auto node = m_values.extract(m_values.begin());
            node.key() = std::move(name);
            node.mapped() = std::move(value);
            InsertInKeyOrder(values, std::move(node));
        }
        m_values.swap(values);
        ForgetLookups();
    }
}

void CVelmoraVariables::Load(CArchive& archive) {
    LoadValues(archive);
    std::list<CScopeReader> scopes;
    if (archive.Has(3) && !archive.Read(3, scopes)) {
        m_scopes.clear();
        for (auto& reader : scopes) {
            m_scopes.push_back(std::move(reader.scope));
            m_scopes.back().SetEncoding(Encoding());
        }
    }
}

std::string ExpandDollar(CCompute& variables, std::string_view value) {
    size_t count = 0;
    while (count < value.size() && value[count] == '$') ++count;
    if (count == 0) return std::string(value);
    std::string result = variables.Evaluate(value.substr(count));
    for (size_t i = 1; i < count; ++i) result = variables.Evaluate(result);
    return result;
}

void ExpandDollarParameters(CCompute& variables, CScriptBlock& block) {
    for (auto it = block.params.begin(); it != block.params.end(); ++it) {
        const std::string_view value = (*it).second;
        if (value.empty() || value[0] != '$') continue;
        // A value of another length moves the entries after it.
        it = block.params.SetValue(it, ExpandDollar(variables, value));
    }
}

}  // namespace velmora
