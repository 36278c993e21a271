// One executable element of a script: a tag with its parameters.
#pragma once

#include <string>
#include <string_view>

#include "file/archive.h"
#include "script/tag_name.h"
#include "script/tag_params.h"

namespace velmora {

class CScriptBlock : public ISerializable {
public:
    CScriptBlock() = default;
    explicit CScriptBlock(std::string_view tag, int sourceLine = 0) : name(tag), line(sourceLine) {}

    // "print" for text, "@" for the click wait, "\vgoto" for compiled jumps.
    CTagName name;
    // Ordered byte-wise; positional parameters are keyed "0", "1", ...
    CTagParams params;
    // Source line; 0 for inserted and run-time blocks, -1 for blocks from Lua.
    int line = 0;

    bool Has(std::string_view key) const { return params.Has(key); }
    // The value, or fallback when the parameter is absent. Valid until the
    // parameters change.
    std::string_view Get(std::string_view key, std::string_view fallback = {}) const;
    // Tag booleans are true unless the value is exactly "0".
    bool GetBool(std::string_view key, bool fallback) const;
    // Switches that are off when absent, empty or "0".
    bool IsSet(std::string_view key) const {
        const std::string_view value = Get(key);
        return !value.empty() && value != "0";
    }
    // Tag numbers as C reads them (junk gives 0), or fallback when absent.
    int GetInt(std::string_view key, int fallback) const;
    // A tag number as C's atoi reads it.
    static int ReadInt(std::string_view text);
    bool IsEmpty() const { return name.empty(); }

    bool operator==(const CScriptBlock& other) const {
        return name == other.name && line == other.line && params == other.params;
    }

    void Save(CArchive& archive) const override;
    void Load(CArchive& archive) override;

private:
    // Ids 2 line, 3 name, 4 parameters (written as a map of strings).
    template <class Line, class Name, class Params, class Fields>
    static void VisitFields(Line& line, Name& name, Params& params, Fields& field);
};

}  // namespace velmora
