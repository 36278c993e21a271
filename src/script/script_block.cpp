/*
 * Reads tag parameters as text, booleans or C-style integers, and stores blocks in archives. The
 * getters return the fallback just for an absent parameter; a present but empty one is converted,
 * so GetBool gives true and GetInt 0.
 */
#include "script/script_block.h"

#include <cstdint>
#include <map>
#include <string>

namespace velmora {

std::string_view CScriptBlock::Get(std::string_view key, std::string_view fallback) const {
    auto it = params.Find(key);
    return it == params.end() ? fallback : (*it).second;
}

bool CScriptBlock::GetBool(std::string_view key, bool fallback) const {
    auto it = params.Find(key);
    if (it == params.end()) return fallback;
    return (*it).second != "0";
}

int CScriptBlock::GetInt(std::string_view key, int fallback) const {
    auto it = params.Find(key);
    if (it == params.end()) return fallback;
    return ReadInt((*it).second);
}

int CScriptBlock::ReadInt(std::string_view text) {
    // atoi without its locale and its long detour: strtol's saturation at the
    // 64-bit limits, then the low 32 bits.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    constexpr uint64_t kLimit = uint64_t{1} << 63;  // |LONG_MIN|
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = uint64_t(text[i] - '0');
        // Stays at kLimit once the next digit would pass 2^63, so magnitude cannot wrap however
        // many digits follow.
        magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
    }
    int64_t value;
    if (negative)
        value = magnitude >= kLimit ? INT64_MIN : -int64_t(magnitude);
    else
        value = magnitude >= kLimit ? INT64_MAX : int64_t(magnitude);
    // 4294967297 gives 1; a number saturated at INT64_MAX gives -1 and one at INT64_MIN gives 0.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Save and Load share this list, so their ids cannot drift apart.
template <class Line, class Name, class Params, class Fields>
void CScriptBlock::VisitFields(Line& line, Name& name, Params& params, Fields& field) {
    field(2, line);
    field(3, name);
    field(4, params);
}

void CScriptBlock::Save(CArchive& archive) const {
    CFieldSaver saver(archive);
    const std::map<std::string, std::string> map = params.ToMap();
    VisitFields(line, name.Str(), map, saver);
}

void CScriptBlock::Load(CArchive& archive) {
    // Id 1, an element kind, is only read: 0 marks a text element.
    int32_t kind = -1;
    archive.Read(1, kind);
    // The fields are visited as a plain string and a map, so both are loaded into copies and
    // converted back afterwards.
    std::string loadedName = name;
    std::map<std::string, std::string> map = params.ToMap();
    CFieldLoader loader(archive);
    VisitFields(line, loadedName, map, loader);
    name = loadedName;
    params = CTagParams::FromMap(map);
    // Old files stored text elements with their text in the name.
    if (kind == 0) {
        // Must come after params is rebuilt, which would discard the entry, and before name is
        // overwritten.
        params.Set("data", name);
        name = "print";
    }
}

}  // namespace velmora
