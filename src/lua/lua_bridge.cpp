#include "lua/lua_bridge.h"

#include <cstdlib>
#include <vector>

#include <lua.hpp>

#include "base/log.h"
#include "file/file_factory.h"
#include "lua/lua_values.h"
#include "lua/pluto.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace velmora {

// What the allocator and the time-limit hook share; reached from the state
// through its allocator's user data.
struct CLua::SRuntime {
    size_t used = 0;
    size_t limit = kMemoryLimit;
    // Nesting of calls into Lua; the outermost one sets the deadline.
    int depth = 0;
    uint32_t deadline = 0;
    uint32_t timeLimit = kDefaultTimeLimit;
    // The outermost call ran past its deadline.
    bool late = false;
};

namespace {

constexpr const char* kNotFound = "指定されたfunctionが見つかりません";
constexpr const char* kIncludeNotFound = "includeで対象のファイルが見つかりません";
// Instructions between two looks at the clock.
constexpr int kHookInterval = 1000;

// The value a trampoline returns when the function it looked for is not
// there.
int g_notFoundMarker = 0;

void* Allocate(void* data, void* block, size_t oldSize, size_t newSize) {
    auto* runtime = static_cast<CLua::SRuntime*>(data);
    if (newSize == 0) {
        std::free(block);
        runtime->used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && (runtime->used > runtime->limit || newSize - oldSize > runtime->limit - runtime->used))
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (!grown) return nullptr;
    runtime->used = runtime->used - oldSize + newSize;
    return grown;
}

void TimeHook(lua_State* L, lua_Debug*) {
    void* data = nullptr;
    lua_getallocf(L, &data);
    auto* runtime = static_cast<CLua::SRuntime*>(data);
    if (runtime->depth == 0 || runtime->timeLimit == 0) return;
    if (!runtime->late && static_cast<int32_t>(platform::WallTimeGetTime() - runtime->deadline) < 0) return;
    // Once late, every instruction raises the error, so that a pcall in the
    // chunk cannot catch it and go on.
    if (!runtime->late) {
        runtime->late = true;
        lua_sethook(L, TimeHook, LUA_MASKCOUNT, 1);
    }
    lua_pushstring(L, CLua::kTooLong);
    lua_error(L);
}

// The error on top of the stack as text (Lua allows any value).
std::string ErrorText(lua_State* L) {
    size_t length = 0;
    if (const char* text = lua_tolstring(L, -1, &length)) return std::string(text, length);
    return std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
}

bool IsMarker(lua_State* L, int index) { return lua_touserdata(L, index) == &g_notFoundMarker; }

// Protected: resolves the dotted name (upvalue-free arguments: name, self,
// optional parameter table) and calls the function; returns the marker when
// there is none.
int CallTrampoline(lua_State* L) {
    size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    const std::string_view path(name, length);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    for (;;) {
        const size_t dot = path.find('.', start);
        const std::string_view part = path.substr(start, dot == std::string_view::npos ? path.npos : dot - start);
        const int type = lua_type(L, -1);
        if (type != LUA_TTABLE && type != LUA_TUSERDATA) {
            lua_pushlightuserdata(L, &g_notFoundMarker);
            return 1;
        }
        lua_pushlstring(L, part.data(), part.size());
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (!lua_isfunction(L, -1)) {
        lua_pushlightuserdata(L, &g_notFoundMarker);
        return 1;
    }
    const int arguments = lua_gettop(L) - 2;  // self and the parameters
    lua_insert(L, 2);
    lua_remove(L, 1);
    lua_call(L, arguments, 0);
    return 0;
}

// Protected: filter, tag name, self, parameters -> whether consumed.
int FilterTrampoline(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_gettable(L, 1);
    if (!lua_isfunction(L, -1)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_insert(L, 3);
    lua_call(L, 2, 1);
    lua_pushboolean(L, lua_toboolean(L, -1));
    return 1;
}

}  // namespace

CLua::CLua(ILuaHost& host) : m_host(host), m_runtime(std::make_unique<SRuntime>()) {
    m_state = lua_newstate(Allocate, m_runtime.get());
    lua_State* L = m_state;
    luaL_openlibs(L);
    RegisterLuaClass(L);
    OpenPluto(L);
    auto** self = static_cast<CLua**>(lua_newuserdata(L, sizeof(CLua*)));
    *self = this;
    luaL_getmetatable(L, kLuaClassName);
    lua_setmetatable(L, -2);
    m_selfRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_sethook(L, TimeHook, LUA_MASKCOUNT, kHookInterval);
}

CLua::~CLua() { lua_close(m_state); }

void CLua::Attach(const TagRegistrar& registrar) {
    registrar("calllua", [this](CScriptBlock& block, bool) {
        if (CallFunction(std::string(block.Get("function")), block.params))
            Log(1, "%s[Lua] %s", m_host.Where(block).c_str(), LastErrorForLog().c_str());
    });
}

std::string CLua::LastErrorForLog() const {
    return platform::IsValidUtf8(m_lastError) ? m_lastError : m_host.ToUtf8(m_lastError);
}

void CLua::SetTimeLimit(int ms) { m_runtime->timeLimit = ms > 0 ? static_cast<uint32_t>(ms) : 0; }

void CLua::SetMemoryLimit(size_t bytes) { m_runtime->limit = bytes; }

void CLua::PushSelf() { lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_selfRef); }

void CLua::SetTagFilter(int index) {
    lua_State* L = m_state;
    if (m_tagFilterRef >= 0) luaL_unref(L, LUA_REGISTRYINDEX, m_tagFilterRef);
    m_tagFilterRef = -1;
    if (lua_isnil(L, index) || lua_isnone(L, index)) return;
    lua_pushvalue(L, index);
    m_tagFilterRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

bool CLua::ProtectedCall(int arguments, int results) {
    SRuntime& runtime = *m_runtime;
    if (runtime.depth++ == 0) runtime.deadline = platform::WallTimeGetTime() + runtime.timeLimit;
    const int status = lua_pcall(m_state, arguments, results, 0);
    if (--runtime.depth == 0 && runtime.late) {
        runtime.late = false;
        lua_sethook(m_state, TimeHook, LUA_MASKCOUNT, kHookInterval);
    }
    if (status == 0) return false;
    m_lastError = ErrorText(m_state);
    lua_pop(m_state, 1);
    return true;
}

bool CLua::RunChunk(std::string_view text, const std::string& chunkName, int firstLine) {
    lua_State* L = m_state;
    // Leading newlines put the chunk's lines where they are in its file; a
    // precompiled chunk (starting with ESC) is taken as it is.
    std::string shifted;
    if (firstLine > 1 && !text.empty() && text.front() != '\033') {
        shifted.assign(static_cast<size_t>(firstLine - 1), '\n');
        shifted.append(text);
        text = shifted;
    }
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) != 0) {
        m_lastError = ErrorText(L);
        lua_pop(L, 1);
        return true;
    }
    return ProtectedCall(0, 0);
}

bool CLua::CallFunction(const std::string& name, const CTagParams& parameters) {
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, CallTrampoline);
    lua_pushlstring(L, name.data(), name.size());
    PushSelf();
    if (!parameters.IsEmpty()) PushParameters(L, parameters);
    if (ProtectedCall(parameters.IsEmpty() ? 2 : 3, LUA_MULTRET)) return true;
    const bool missing = lua_gettop(L) > top && IsMarker(L, -1);
    lua_settop(L, top);
    if (missing) m_lastError = kNotFound;
    return missing;
}

CLua::SFilterResult CLua::FilterTag(const CScriptBlock& block) {
    SFilterResult result;
    if (m_tagFilterRef < 0) return result;
    lua_State* L = m_state;
    lua_pushcfunction(L, FilterTrampoline);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_tagFilterRef);
    lua_pushlstring(L, block.name.data(), block.name.size());
    PushSelf();
    PushParameters(L, block.params);
    if (ProtectedCall(4, 1)) {
        result.failed = true;
        return result;
    }
    result.consumed = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

bool CLua::Include(const std::string& name) {
    // Files come from the game folder or its archives only.
    std::vector<uint8_t> bytes;
    if (platform::IsConfinedName(name)) {
        CFileFactory files;
        CVelmoraPackFileFactory gameData;
        if (!ReadWholeFile(files, name, bytes) || !ReadWholeFile(gameData, name, bytes)) {
            const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return RunChunk(text, "@" + name);
        }
    }
    m_lastError = kIncludeNotFound;
    return true;
}

}  // namespace velmora
