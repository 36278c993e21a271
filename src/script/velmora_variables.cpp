#include "script/velmora_variables.h"

#include <cstdint>
#include <map>
#include <set>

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
    if (!scopes_.empty()) {
        if (CVariant* v = scopes_.back().CVariables::Find(name)) return v;
    }
    return CVariables::Find(name);
}

void CVelmoraVariables::SetInt(std::string_view name, int32_t number) {
    if (const CVariant* v = Find(name); v && v->ToInt() == number) return;
    if (IsGlobalName(name)) global_changed_ = true;
    CVariables::SetInt(name, number);
}

void CVelmoraVariables::SetString(std::string_view name, std::string_view text) {
    if (const CVariant* v = Find(name); v && v->ToString() == text) return;
    if (IsGlobalName(name)) global_changed_ = true;
    CVariables::SetString(name, text);
}

void CVelmoraVariables::PushLocalScope() { scopes_.emplace_back(encoding_); }

void CVelmoraVariables::PopLocalScope() {
    if (!scopes_.empty()) scopes_.pop_back();
}

CVelmoraVariables* CVelmoraVariables::TopLocalScope() { return scopes_.empty() ? nullptr : &scopes_.back(); }

void CVelmoraVariables::Save(CArchive& archive) const {
    std::set<uint8_t> quotes;
    for (char c : quotes_) quotes.insert(static_cast<uint8_t>(c));
    archive.Write(1, quotes);
    std::map<std::string, std::string> saved;
    for (const auto& [name, value] : values_)
        if (IsSlotVariable(name)) saved.emplace(name, value.ToString());
    archive.Write(2, saved);
    archive.Write(3, scopes_);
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
        quotes_.clear();
        for (uint8_t c : quotes) quotes_.insert(static_cast<char>(c));
    }
    std::map<std::string, std::string> saved;
    if (archive.Has(2) && !archive.Read(2, saved)) {
        // Straight into this store: the scopes being replaced must not hide
        // a name from the unchanged-value check.
        CVariables::Delete("");
        for (const auto& [name, value] : saved) CVariables::SetString(name, value);
    }
}

void CVelmoraVariables::Load(CArchive& archive) {
    LoadValues(archive);
    std::list<CScopeReader> scopes;
    if (archive.Has(3) && !archive.Read(3, scopes)) {
        scopes_.clear();
        for (auto& reader : scopes) {
            scopes_.push_back(std::move(reader.scope));
            scopes_.back().SetEncoding(encoding_);
        }
    }
}

std::string ExpandDollar(CCompute& variables, std::string_view value) {
    size_t count = 0;
    while (count < value.size() && value[count] == '$') ++count;
    if (count == 0) return std::string(value);
    std::string result(value.substr(count));
    for (size_t i = 0; i < count; ++i) result = variables.Evaluate(result);
    return result;
}

void ExpandDollarParameters(CCompute& variables, CScriptBlock& block) {
    for (auto& [key, value] : block.params)
        if (!value.empty() && value[0] == '$') value = ExpandDollar(variables, value);
}

}  // namespace velmora
