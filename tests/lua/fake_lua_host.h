// A host for CLua that records what the methods asked of the engine.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <lua.hpp>

#include "lua/lua_bridge.h"

namespace velmora::test {

// An in-memory host: calls that would act on the engine are stored in public fields, and queries
// are answered from fields a test can fill beforehand.
class CFakeLuaHost : public ILuaHost {
public:
    std::string Where(const CScriptBlock& block) const override {
        return "main.iet(" + std::to_string(block.line) + "): ";
    }
    std::string ToUtf8(std::string_view text) const override { return std::string(text); }
    void ExecuteBlock(const CScriptBlock& block) override { executed.push_back(block); }
    void EnqueueBlock(CScriptBlock block) override { queued.push_back(std::move(block)); }
    // Returns the expression itself behind an equals sign, so a test can see which text reached
    // the host.
    std::string Evaluate(const std::string& expression) override { return "=" + expression; }
    int Random() override { return 4242; }
    int GetStatus() const override { return status; }
    void SetStatusQuietly(int value) override {
        // The old value is kept, so a test can tell a change from 1 to 0 from a status that was 0
        // all along.
        previousStatus = status;
        status = value;
    }
    std::vector<SStackEntry> ScriptStack() const override { return stack; }
    // The last stack entry is the current script. The stack must not be empty here, and it starts
    // with one entry for that reason.
    void SetCurrentScript(const std::string& file) override { stack.back().file = file; }
    void SetCurrentPosition(int index) override { stack.back().index = index; }
    const CScriptBlock* FindBlock(const std::string& file, int index) const override {
        auto it = scripts.find(file);
        // The sign is tested before the cast, as a negative index would turn into a huge size_t.
        // The returned pointer goes into scripts and lasts only while that vector is unchanged.
        if (it == scripts.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return nullptr;
        return &it->second[static_cast<size_t>(index)];
    }
    void SetEventHandler(const std::string& event, const std::string& handler) override { handlers[event] = handler; }
    CInput& Input() override { return input; }

    std::vector<CScriptBlock> executed;
    std::vector<CScriptBlock> queued;
    int status = 1;
    int previousStatus = 0;
    std::vector<SStackEntry> stack{{"main.iet", 7}};
    std::map<std::string, std::vector<CScriptBlock>> scripts;
    std::map<std::string, std::string> handlers;
    CInput input;
};

// A global of the state as text ("nil" when absent); leaves the stack as
// it was.
inline std::string Global(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    // Strings and numbers give their text; other types give null and so their type name, which
    // makes true read as boolean. The text belongs to Lua, so it is copied before the pop.
    const char* text = lua_tostring(L, -1);
    std::string value = text ? text : luaL_typename(L, -1);
    lua_pop(L, 1);
    return value;
}

}  // namespace velmora::test
