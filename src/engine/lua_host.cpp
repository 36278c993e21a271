/*
 * Gives the Lua bridge direct access to the engine: its caret, call stack, scripts and variables.
 * A tag can run at once through ExecuteBlock or wait in the caret's queue, which the executor
 * empties before it reads on in the script.
 */
#include "engine/lua_host.h"

#include "engine/velmora.h"

namespace velmora {

std::string CLuaHost::Where(const CScriptBlock& block) const { return m_engine.Where(block); }

std::string CLuaHost::ToUtf8(std::string_view text) const { return m_engine.ToUtf8(text); }

void CLuaHost::ExecuteBlock(const CScriptBlock& block) { m_engine.ExecuteBlock(block, false); }

// Goes behind blocks already queued, unlike CMessageHost::RunNext.
void CLuaHost::EnqueueBlock(CScriptBlock block) { m_engine.Caret().pendingBlocks.push_back(std::move(block)); }

std::string CLuaHost::Evaluate(const std::string& expression) { return m_engine.Variables().Evaluate(expression); }

int CLuaHost::Random() { return m_engine.Random(); }

int CLuaHost::GetStatus() const { return m_engine.GetStatus(); }

// Writes the caret directly and so bypasses SetStatus.
void CLuaHost::SetStatusQuietly(int status) {
    CCaret& caret = m_engine.Caret();
    caret.previousStatus = caret.status;
    caret.status = status;
}

// The running script is not on the call stack, so it is added as the last entry.
std::vector<ILuaHost::SStackEntry> CLuaHost::ScriptStack() const {
    std::vector<SStackEntry> stack;
    for (const CCaret& entry : m_engine.CallStack()) stack.push_back({entry.script, entry.position});
    stack.push_back({m_engine.Caret().script, m_engine.Caret().position});
    return stack;
}

void CLuaHost::SetCurrentScript(const std::string& file) { m_engine.Caret().script = file; }

void CLuaHost::SetCurrentPosition(int index) { m_engine.Caret().position = index; }

// Null for an unknown file or an index out of range.
const CScriptBlock* CLuaHost::FindBlock(const std::string& file, int index) const {
    const CVelmora::CLoadedScript* script = m_engine.FindScript(file);
    if (!script || index < 0 || static_cast<size_t>(index) >= script->blocks.size()) return nullptr;
    return &script->blocks[static_cast<size_t>(index)];
}

// A second handler for an event replaces the first.
void CLuaHost::SetEventHandler(const std::string& event, const std::string& handler) {
    m_engine.LuaHandlers()[event] = handler;
}

CInput& CLuaHost::Input() { return CInput::Instance(); }

}  // namespace velmora
