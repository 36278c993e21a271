// One executable element of a script: a tag with its parameters.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "file/archive.h"

namespace velmora {

class CScriptBlock : public ISerializable {
public:
    CScriptBlock() = default;
    CScriptBlock(std::string tag, int sourceLine = 0) : name(std::move(tag)), line(sourceLine) {}

    // "print" for text, "@" for the click wait, "\vgoto" for compiled jumps.
    std::string name;
    // Ordered byte-wise; positional parameters are keyed "0", "1", ...
    std::map<std::string, std::string> params;
    // Source line; 0 for inserted and run-time blocks, -1 for blocks from Lua.
    int line = 0;

    bool Has(const std::string& key) const { return params.count(key) != 0; }
    // The value, or fallback when the parameter is absent.
    const std::string& Get(const std::string& key, const std::string& fallback = Empty()) const;
    // Tag booleans are true unless the value is exactly "0".
    bool GetBool(const std::string& key, bool fallback) const;
    // Switches that are off when absent, empty or "0".
    bool IsSet(const std::string& key) const {
        const std::string& value = Get(key);
        return !value.empty() && value != "0";
    }
    // Tag numbers as C reads them (junk gives 0), or fallback when absent.
    int GetInt(const std::string& key, int fallback) const;
    // A tag number as C's atoi reads it.
    static int ReadInt(std::string_view text);
    bool IsEmpty() const { return name.empty(); }

    bool operator==(const CScriptBlock& other) const {
        return name == other.name && line == other.line && params == other.params;
    }

    void Save(CArchive& archive) const override;
    void Load(CArchive& archive) override;

private:
    static const std::string& Empty();
    // Ids 2 line, 3 name, 4 parameters.
    template <class Self, class Fields>
    static void VisitFields(Self& self, Fields& field);
};

}  // namespace velmora
