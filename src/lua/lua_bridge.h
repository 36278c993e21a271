// CLua: the one Lua 5.1 state of the engine, with the standard libraries,
// the registered class CLua that Lua code drives the engine through, and
// the pluto module. Every call into Lua is protected: an error becomes the
// last error text and the call reports failure; nothing of Lua's stack is
// left behind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "lua/lua_host.h"
#include "script/script_block.h"
#include "script/tag_handler.h"

struct lua_State;

namespace velmora {

class CLua {
public:
    // How long one call into Lua may run by default, in ms of wall time.
    static constexpr int kDefaultTimeLimit = 10000;
    // The error that ends a call running past the time limit.
    static constexpr const char* kTooLong = "Lua call took too long";
    // Memory the state may hold at most; past it allocations fail (a Lua
    // "not enough memory" error).
    static constexpr size_t kMemoryLimit = size_t{1} << 30;

    struct SFilterResult {
        bool failed = false;
        bool consumed = false;
    };

    explicit CLua(ILuaHost& host);
    ~CLua();
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    // Registers `calllua`.
    void Attach(const TagRegistrar& registrar);

    // Compiles and runs source text (or a precompiled chunk) in the global
    // environment. chunkName as Lua takes it ("=name", "@file"); firstLine:
    // the line of its file the text starts on, so that messages name the
    // file's own lines. True on failure.
    [[nodiscard]] bool RunChunk(std::string_view text, const std::string& chunkName = "=lua", int firstLine = 1);
    // Calls the function a dotted name leads to from the global table, with
    // the CLua object and, unless parameters is empty, a table of them.
    // True on failure.
    [[nodiscard]] bool CallFunction(const std::string& name, const CTagParams& parameters);
    // Offers a block to the tag filter; consumed when the filter swallows it.
    SFilterResult FilterTag(const CScriptBlock& block);
    bool HasTagFilter() const { return m_tagFilterRef >= 0; }

    // The text of the last failure (also what the class methods set for
    // invalid arguments).
    const std::string& LastError() const { return m_lastError; }
    void SetLastError(std::string text) { m_lastError = std::move(text); }
    // The last error as a log line wants it (UTF-8).
    std::string LastErrorForLog() const;

    // The longest one call into Lua may run, in ms of wall time; 0 or less:
    // no limit.
    void SetTimeLimit(int ms);
    // The memory the state may hold (kMemoryLimit unless set).
    void SetMemoryLimit(size_t bytes);

    // --- for the class methods, tests and benchmarks ---
    lua_State* State() { return m_state; }
    ILuaHost& Host() { return m_host; }
    // Pushes the CLua object that every call from the engine passes first.
    void PushSelf();
    // The value at index becomes the tag filter (nil removes it).
    void SetTagFilter(int index);
    // Runs a Lua file: from the file system, else from the game data. The
    // last error text says why when it fails. True on failure.
    bool Include(const std::string& name);

    struct SRuntime;

private:
    // lua_pcall with the time limit around it; on failure the message
    // becomes the last error text and is popped. True on failure.
    bool ProtectedCall(int arguments, int results);

    ILuaHost& m_host;
    std::string m_lastError;
    std::unique_ptr<SRuntime> m_runtime;
    lua_State* m_state = nullptr;
    int m_selfRef = -1;
    int m_tagFilterRef = -1;
};

// Registers the class CLua (metatable and global table) in a state.
void RegisterLuaClass(lua_State* L);

}  // namespace velmora
