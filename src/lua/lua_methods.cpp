// The registered class CLua: the methods Lua code calls on the object the
// engine passes first (self:enqueueTag{...}). A wrong argument type sets the
// last error text and the method returns nil or nothing; the Lua code goes on.
#include <exception>
#include <string>

#include <lua.hpp>

#include "base/log.h"
#include "lua/lua_bridge.h"
#include "lua/lua_values.h"
#include "platform/clock.h"

namespace velmora {

namespace {

// The metatable must be the very one registered under kLuaClassName, compared raw, because only
// then does the userdata block hold a CLua pointer to read. Each path leaves the stack as it was:
// without a metatable nothing was pushed, otherwise both tables are popped.
CLua* Self(lua_State* L) {
    void* data = lua_touserdata(L, 1);
    if (!data || !lua_getmetatable(L, 1)) return nullptr;
    luaL_getmetatable(L, kLuaClassName);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours ? *static_cast<CLua**>(data) : nullptr;
}

// The value must already be known to be a string: lua_tolstring gives null for a table or nil, and
// would turn a number into a string in place. The length is passed along, so zero bytes inside the
// text survive.
std::string ToString(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// Tests the exact type, where lua_isstring would also accept numbers: include(5) is refused, and
// so is setScriptStatus("3") through IsNumber.
bool IsString(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
bool IsNumber(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }

// A field of the table at index, read raw; pushes it.
void RawField(lua_State* L, int index, const char* key) {
    // The index has to be positive, since the pushed key would shift a relative one. The raw read
    // runs no __index metamethod.
    lua_pushstring(L, key);
    lua_rawget(L, index);
}

// The count in results covers values the caller has already pushed; Lua takes that many from the
// top of the stack.
int Invalid(CLua& lua, const char* text, int results) {
    lua.SetLastError(text);
    return results;
}

int Include(lua_State* L, CLua& lua) {
    // A failed include doesn't stop the calling chunk; the reason stays in the last error text.
    // The file runs under the deadline of the call already in progress, because only the outermost
    // call sets one.
    if (!IsString(L, 2)) return Invalid(lua, "includeの引数が不正です", 0);
    (void)lua.Include(ToString(L, 2));
    return 0;
}

int Debug(lua_State* L, CLua& lua) {
    if (!IsString(L, 2)) return Invalid(lua, "debugの引数が不正です", 0);
    Log(0, "Lua: %s", lua.Host().ToUtf8(ToString(L, 2)).c_str());
    return 0;
}

int Now(lua_State* L, CLua&) {
    lua_pushnumber(L, static_cast<lua_Number>(platform::TimeGetTime()));
    return 1;
}

int Random(lua_State* L, CLua& lua) {
    lua_pushnumber(L, lua.Host().Random());
    return 1;
}

// The block runs before this method returns, whereas EnqueueTag below only hands it over for
// later. A table without a string at key 1 still passes, as a block with an empty name.
int Tag(lua_State* L, CLua& lua) {
    std::optional<CScriptBlock> block = BlockFromLua(L, 2);
    if (!block) return Invalid(lua, "tagの引数が不正です", 0);
    lua.Host().ExecuteBlock(*block);
    return 0;
}

int EnqueueTag(lua_State* L, CLua& lua) {
    std::optional<CScriptBlock> block = BlockFromLua(L, 2);
    if (!block) return Invalid(lua, "tagの引数が不正です", 0);
    lua.Host().EnqueueBlock(std::move(*block));
    return 0;
}

int Var(lua_State* L, CLua& lua) {
    if (!IsString(L, 2)) {
        // The nil is pushed before the error is reported, so it's the one result. An invalid
        // expression gives "" instead, which lets Lua code tell the two apart.
        lua_pushnil(L);
        return Invalid(lua, "varの引数が不正です", 1);
    }
    const std::string value = lua.Host().Evaluate(ToString(L, 2));
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

int SetTagFilter(lua_State*, CLua& lua) {
    lua.SetTagFilter(2);
    return 0;
}

int GetScriptStatus(lua_State* L, CLua& lua) {
    lua_pushnumber(L, lua.Host().GetStatus());
    return 1;
}

int SetScriptStatus(lua_State* L, CLua& lua) {
    if (!IsNumber(L, 2)) return Invalid(lua, "setScriptStatusの引数が不正です", 0);
    lua.Host().SetStatusQuietly(LuaNumberToInt(lua_tonumber(L, 2)));
    return 0;
}

int GetScriptStack(lua_State* L, CLua& lua) {
    const std::vector<ILuaHost::SStackEntry> stack = lua.Host().ScriptStack();
    lua_createtable(L, 0, static_cast<int>(stack.size()));
    // Keys start at 0: three entries get the keys 0, 1 and 2, and key 2 is the current cursor.
    // Lua's ipairs starts at 1 and so passes over the bottom entry.
    int key = 0;
    for (const ILuaHost::SStackEntry& entry : stack) {
        lua_createtable(L, 0, 2);
        lua_pushlstring(L, entry.file.data(), entry.file.size());
        lua_setfield(L, -2, "file");
        lua_pushnumber(L, entry.index);
        lua_setfield(L, -2, "index");
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

// Each field is applied on its own: a missing one, or one of the wrong type, is skipped without an
// error and leaves that half of the cursor alone. The script is set before the position.
int SetScriptStack(lua_State* L, CLua& lua) {
    if (!lua_istable(L, 2)) return Invalid(lua, "setScriptStackの引数が不正です", 0);
    RawField(L, 2, "file");
    if (IsString(L, -1)) lua.Host().SetCurrentScript(ToString(L, -1));
    RawField(L, 2, "index");
    if (IsNumber(L, -1)) lua.Host().SetCurrentPosition(LuaNumberToInt(lua_tonumber(L, -1)));
    lua_pop(L, 2);
    return 0;
}

int GetScriptBlock(lua_State* L, CLua& lua) {
    if (!lua_istable(L, 2)) {
        // Failure returns an empty table, not nil, so Lua code can index the result without a
        // check and finds nil fields.
        lua_newtable(L);
        return Invalid(lua, "getScriptBlockの引数が不正です", 1);
    }
    RawField(L, 2, "file");
    RawField(L, 2, "index");
    const CScriptBlock* block = nullptr;
    if (IsString(L, -2) && IsNumber(L, -1))
        block = lua.Host().FindBlock(ToString(L, -2), LuaNumberToInt(lua_tonumber(L, -1)));
    // Both fields can go now, as FindBlock has returned; the result table is then pushed on a
    // clean top and serves the failure path too.
    lua_pop(L, 2);
    lua_newtable(L);
    if (!block) return Invalid(lua, "getScriptBlockの引数が不正です。指定されたブロックは見つかりません", 1);
    lua_pushlstring(L, block->name.data(), block->name.size());
    lua_setfield(L, -2, "command");
    lua_pushnumber(L, block->line);
    lua_setfield(L, -2, "line");
    PushParameters(L, block->params);
    lua_setfield(L, -2, "parameter");
    return 1;
}

int SetEventHandler(lua_State* L, CLua& lua) {
    if (!lua_istable(L, 2)) return Invalid(lua, "setEventHandlerの引数が不正です", 0);
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        // The key's type is checked before ToString, because converting a number key in place
        // would confuse lua_next.
        if (IsString(L, -2) && IsString(L, -1)) {
            std::string event = ToString(L, -2);
            // The short name is an alias for onClickWaitIn. If a table holds both, the one
            // lua_next visits last is set last, and that order is unspecified. Names outside the
            // list below are ignored.
            if (event == "onClickWait") event = "onClickWaitIn";
            if (event == "onEnterFrame" || event == "onClickWaitIn" || event == "onClickWaitOut" || event == "onSave" ||
                event == "onLoad")
                lua.Host().SetEventHandler(event, ToString(L, -1));
        }
        // Drops the value only; the key must stay on top for the next lua_next.
        lua_pop(L, 1);
    }
    return 0;
}

// The query is a template argument, so each wrapper below keeps the plain signature that Method
// expects. A wrong argument yields nil, while a key that doesn't match yields false.
template <bool (CInput::*Query)(int)>
int KeyQuery(lua_State* L, CLua& lua, const char* invalid) {
    if (!IsNumber(L, 2)) {
        lua_pushnil(L);
        return Invalid(lua, invalid, 1);
    }
    lua_pushboolean(L, (lua.Host().Input().*Query)(LuaNumberToInt(lua_tonumber(L, 2))));
    return 1;
}

// Asks IsRepeat, not IsPressed, which is what isDownEdge uses.
int IsPush(lua_State* L, CLua& lua) { return KeyQuery<&CInput::IsRepeat>(L, lua, "isPushの引数が不正です"); }
int IsDown(lua_State* L, CLua& lua) { return KeyQuery<&CInput::IsDown>(L, lua, "isDownの引数が不正です"); }
int IsDownEdge(lua_State* L, CLua& lua) { return KeyQuery<&CInput::IsPressed>(L, lua, "isDownEdgeの引数が不正です"); }
int IsUpEdge(lua_State* L, CLua& lua) { return KeyQuery<&CInput::IsReleased>(L, lua, "isUpEdgeの引数が不正です"); }
// Makes the same query as isDownEdge; only the error text differs.
int IsDecide(lua_State* L, CLua& lua) { return KeyQuery<&CInput::IsPressed>(L, lua, "isDecideの引数が不正です"); }

int GetMousePoint(lua_State* L, CLua& lua) {
    const CInput::Point point = lua.Host().Input().GetMousePosition();
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, point.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, point.y);
    lua_setfield(L, -2, "y");
    return 1;
}

// The object comes first; a call without it is the Lua code's own error,
// raised before any C++ object lives. Nothing C++ throws reaches Lua.
template <int (*Body)(lua_State*, CLua&)>
int Method(lua_State* L) {
    CLua* lua = Self(L);
    if (!lua) return luaL_error(L, "a CLua method needs the CLua object first (call it with ':')");
    try {
        // The body returns how many results it pushed, and Lua gets that count unchanged.
        return Body(L, *lua);
    } catch (const std::exception& error) {
        lua->SetLastError(error.what());
    } catch (...) {
        lua->SetLastError("unknown error");
    }
    // Reached only after an exception: Lua gets no results, so an assignment from the call
    // receives nil.
    return 0;
}

int ObjectToString(lua_State* L) {
    lua_pushstring(L, kLuaClassName);
    return 1;
}

// Each entry instantiates Method for one body, giving Lua its own C function. A new method becomes
// callable only once it's listed here; no null entry ends the list, because registration loops
// over the array itself.
const luaL_Reg kMethods[] = {
    {"include", Method<Include>},
    {"debug", Method<Debug>},
    {"now", Method<Now>},
    {"random", Method<Random>},
    {"tag", Method<Tag>},
    {"enqueueTag", Method<EnqueueTag>},
    {"var", Method<Var>},
    {"setTagFilter", Method<SetTagFilter>},
    {"getScriptStatus", Method<GetScriptStatus>},
    {"setScriptStatus", Method<SetScriptStatus>},
    {"getScriptStack", Method<GetScriptStack>},
    {"setScriptStack", Method<SetScriptStack>},
    {"getScriptBlock", Method<GetScriptBlock>},
    {"setEventHandler", Method<SetEventHandler>},
    {"isPush", Method<IsPush>},
    {"isDown", Method<IsDown>},
    {"isDownEdge", Method<IsDownEdge>},
    {"isUpEdge", Method<IsUpEdge>},
    {"isDecide", Method<IsDecide>},
    {"getMousePoint", Method<GetMousePoint>},
};

}  // namespace

// Has to run before the CLua constructor fetches the metatable for its object. One table is both
// the global and the metatable's __index, so a function that Lua code adds to the global CLua can
// also be called on the object.
void RegisterLuaClass(lua_State* L) {
    luaL_newmetatable(L, kLuaClassName);
    lua_createtable(L, 0, static_cast<int>(std::size(kMethods)));
    for (const luaL_Reg& method : kMethods) {
        lua_pushcfunction(L, method.func);
        lua_setfield(L, -2, method.name);
    }
    // The copy is needed because each of the next two lua_setfield calls pops one reference to the
    // method table.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, kLuaClassName);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, ObjectToString);
    lua_setfield(L, -2, "__tostring");
    lua_pop(L, 1);
}

}  // namespace velmora
