#include "script/velmora_variables.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "script/script_block.h"

namespace velmora {

namespace {

bool IsGlobalName(std::string_view name) { return name.size() >= 2 && name[0] == 'g' && name[1] == '.'; }

// The variables a slot save leaves out: shared and system ones, and those
// of the moment.
constexpr std::string_view kUnsavedPrefixes[] = {"g.", "s.", "t."};

}  // namespace

bool IsSlotVariable(std::string_view name) {
    return std::none_of(std::begin(kUnsavedPrefixes), std::end(kUnsavedPrefixes),
                        [name](std::string_view prefix) { return name.starts_with(prefix); });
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
    // In name order already: written as the map of names to texts that it
    // is read back into, straight from the store. The names left out sit
    // together, so they are counted by prefix.
    size_t unsaved = 0;
    for (std::string_view prefix : kUnsavedPrefixes)
        for (auto it = m_values.lower_bound(prefix); it != m_values.end() && it->first.starts_with(prefix); ++it)
            ++unsaved;
    archive.WriteCount(2, m_values.size() - unsaved);
    for (const auto& [name, value] : m_values) {
        if (!IsSlotVariable(name)) continue;
        archive.WriteString(0, name);
        archive.WriteString(0, value.ToString());
    }
    archive.Write(3, m_scopes);
}

namespace {

// A stored scope: scopes never hold scopes of their own, so nested ones in a
// file are skipped rather than followed.
class CSavedScope : public CVelmoraVariables::CSaved {
public:
    CSavedScope() : CSaved(false) {}
};

}  // namespace

void CVelmoraVariables::CSaved::Save(CArchive& archive) const {
    if (m_quotes) {
        std::set<uint8_t> quotes;
        for (char c : *m_quotes) quotes.insert(static_cast<uint8_t>(c));
        archive.Write(1, quotes);
    }
    if (m_values) {
        archive.WriteCount(2, m_values->Size());
        m_values->ForEach([&archive](std::string_view name, std::string_view text) {
            archive.WriteString(0, name);
            archive.WriteString(0, text);
        });
    }
    if (m_scopes) archive.Write(3, *m_scopes);
}

void CVelmoraVariables::CSaved::Load(CArchive& archive) {
    std::set<uint8_t> quotes;
    if (archive.Has(1) && !archive.Read(1, quotes)) {
        m_quotes.emplace();
        for (uint8_t c : quotes) m_quotes->insert(static_cast<char>(c));
    }
    // The pairs as written: in name order, unless a hand-made file says
    // otherwise.
    CStringPairs values;
    if (archive.Has(2) && !archive.Read(2, values)) m_values = values;
    if (!m_withScopes) return;
    std::list<CSavedScope> scopes;
    if (archive.Has(3) && !archive.Read(3, scopes)) {
        m_scopes.emplace();
        for (CSavedScope& saved : scopes) m_scopes->emplace_back().Apply(std::move(saved));
    }
}

namespace {

// Whether each name comes after the one before it.
bool Ascending(const CStringPairs& pairs) {
    bool ascending = true;
    std::string_view last;
    bool first = true;
    pairs.ForEach([&](std::string_view name, std::string_view) {
        if (!first && name <= last) ascending = false;
        first = false;
        last = name;
    });
    return ascending;
}

// Makes values hold exactly pairs, which are in ascending name order:
// entries of the same name keep their node and memory, the others go, and
// only new names are allocated.
void MergeSorted(CVariables::Map& values, const CStringPairs& pairs) {
    auto it = values.begin();
    pairs.ForEach([&](std::string_view name, std::string_view text) {
        int order = 0;
        while (it != values.end() && (order = std::string_view(it->first).compare(name)) < 0) it = values.erase(it);
        if (it != values.end() && order == 0) {
            it->second.AssignString(text);
            ++it;
        } else {
            values.emplace_hint(it, std::string(name), CVariant(std::string(text)));
        }
    });
    values.erase(it, values.end());
}

}  // namespace

void CVelmoraVariables::Apply(CSaved&& saved, Map spare) {
    if (saved.m_quotes) SetQuotes(std::move(*saved.m_quotes));
    if (saved.m_values) {
        // Straight into this store: the scopes being replaced must not hide
        // a name from the unchanged-value check.
        const CStringPairs& pairs = *saved.m_values;
        Map values = spare.empty() ? std::exchange(m_values, {}) : std::move(spare);
        if (Ascending(pairs)) {
            MergeSorted(values, pairs);
        } else {
            // A hand-made file: sorted here, the last of a name winning.
            values.clear();
            pairs.ForEach([&values](std::string_view name, std::string_view text) {
                InsertInKeyOrder(values, std::string(name), CVariant(std::string(text)));
            });
        }
        m_values.swap(values);
        ForgetLookups();
    }
    if (saved.m_scopes) {
        m_scopes = std::move(*saved.m_scopes);
        for (CVelmoraVariables& scope : m_scopes) scope.SetEncoding(Encoding());
    }
}

CVariables::Map CVelmoraVariables::TakeValues() {
    ForgetLookups();
    return std::exchange(m_values, {});
}

void CVelmoraVariables::Load(CArchive& archive) {
    CSaved saved;
    saved.Load(archive);
    Apply(std::move(saved));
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
