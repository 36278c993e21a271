/*
 * Moves tag parameters and blocks between the engine's types and Lua values. Tables are filled and
 * read with raw access, so no metamethod runs on the way. Reading leaves the stack as it was
 * found, and PushParameters adds just its new table. Numbers pass through LuaNumberToInt, which
 * the class methods also use for their arguments.
 */
#include "lua/lua_values.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

namespace velmora {

void PushParameters(lua_State* L, const CTagParams& parameters) {
    lua_createtable(L, 0, static_cast<int>(parameters.Count()));
    for (const auto& [key, value] : parameters) {
        lua_pushlstring(L, key.data(), key.size());
        lua_pushlstring(L, value.data(), value.size());
        lua_rawset(L, -3);
    }
}

int LuaNumberToInt(double number) {
    // NaN fails every comparison below, and casting it or an out-of-range double to int is
    // undefined. So 2.9 gives 2, -2.9 gives -2 and 1e10 gives 2147483647.
    if (std::isnan(number)) return 0;
    if (number >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (number <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(number);
}

std::optional<CScriptBlock> BlockFromLua(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* name = lua_tolstring(L, index, &length);
        return CScriptBlock(std::string(name, length), -1);
    }
    if (!lua_istable(L, index)) return std::nullopt;
    // The pushes below would shift a relative index: with three values on the stack, -1 becomes 3.
    if (index < 0) index = lua_gettop(L) + index + 1;
    CScriptBlock block("", -1);
    lua_rawgeti(L, index, 1);
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* name = lua_tolstring(L, -1, &length);
        block.name = std::string_view(name, length);
    }
    lua_pop(L, 1);
    // Sorted once at the end: a table may hold many keys.
    std::vector<std::pair<std::string, std::string>> entries;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // Only string keys count; lua_tolstring on them is safe for lua_next.
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t keyLength = 0;
            const char* key = lua_tolstring(L, -2, &keyLength);
            const int type = lua_type(L, -1);
            if (type == LUA_TSTRING) {
                size_t valueLength = 0;
                const char* value = lua_tolstring(L, -1, &valueLength);
                entries.emplace_back(std::string(key, keyLength), std::string(value, valueLength));
            } else if (type == LUA_TNUMBER) {
                // Fractions are lost here: 3.7 arrives as "3". Booleans, tables and other value
                // types are dropped.
                entries.emplace_back(std::string(key, keyLength), std::to_string(LuaNumberToInt(lua_tonumber(L, -1))));
            }
        }
        lua_pop(L, 1);
    }
    block.params.Assign(entries);
    return block;
}

}  // namespace velmora
