// Values between the engine and Lua: parameter maps as tables, blocks built
// from Lua values, Lua numbers as the engine's integers.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "script/script_block.h"

struct lua_State;

namespace velmora {

// The name of the registered class, its metatable and its global table.
inline constexpr const char* kLuaClassName = "CLua";

// Pushes a new table holding the map's keys and values as strings.
void PushParameters(lua_State* L, const CTagParams& parameters);

// A Lua number as an integer: truncated toward zero, clamped to the int
// range, NaN as 0.
int LuaNumberToInt(double number);

// The block a `tag` / `enqueueTag` argument describes (line -1): a string is
// a tag name; a table gives the name at key 1 and its string keys with
// string or number values as parameters. nullopt for any other type.
std::optional<CScriptBlock> BlockFromLua(lua_State* L, int index);

}  // namespace velmora
