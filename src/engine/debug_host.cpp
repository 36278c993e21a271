/*
 * Lets debugging tools inspect and steer a running engine, mostly by forwarding to its variables,
 * Lua state, log sink and script reload. Trace combines the cursor, the call stack and the loaded
 * scripts into a list of places. The host keeps only a reference, so the engine must outlive it.
 */
#include "engine/debug_host.h"

#include "base/log.h"
#include "engine/velmora.h"

namespace velmora {

namespace {

// The line of the block at index of a loaded script; 0 when there is none.
int LineAt(const CVelmora& engine, const std::string& script, int index) {
    const CVelmora::CLoadedScript* loaded = engine.FindScript(script);
    if (!loaded || loaded->blocks.empty()) return 0;
    const size_t last = loaded->blocks.size() - 1;
    // Clamps to the block list: with 10 blocks, index -1 gives the first and 12 the last. Trace
    // passes -1 while the cursor is at position 0.
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), last);
    return loaded->blocks[at].line;
}

}  // namespace

CVelmoraVariables& CDebugHost::Variables() { return m_engine.Variables(); }

int CDebugHost::Encoding() const { return m_engine.Encoding(); }

std::string CDebugHost::Trace() const {
    // The cursor is past the element being executed; a call-stack entry
    // stands on its return element.
    const CCaret& caret = m_engine.Caret();
    std::string out = caret.script + "(" + std::to_string(LineAt(m_engine, caret.script, caret.position - 1)) + "): \n";
    const auto& stack = m_engine.CallStack();
    // Walks backwards so that the innermost caller comes first.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        out += it->script + "(" + std::to_string(LineAt(m_engine, it->script, it->position)) + "): \n";
    return out;
}

std::string CDebugHost::RunLua(std::string_view chunk, const std::string& function) {
    CLua& lua = m_engine.Lua();
    // The function is called only if the chunk succeeded, so the error text belongs to the step
    // that failed; an empty result means success.
    if (lua.RunChunk(chunk, "=debug") || lua.CallFunction(function, {})) return lua.LastError();
    return {};
}

std::string CDebugHost::Where(const CScriptBlock& block) const { return m_engine.Where(block); }

std::string CDebugHost::ToUtf8(std::string_view text) const { return m_engine.ToUtf8(text); }

int CDebugHost::DebugMode() { return m_engine.LogSink().GetMode(); }

void CDebugHost::SetDebugMode(int mode) { m_engine.LogSink().SetMode(mode); }

void CDebugHost::SetDebugLevel(int level) { m_engine.LogSink().SetLevel(level); }

void CDebugHost::ReloadScripts() { m_engine.ReloadScripts(); }

void CDebugHost::ShowMessage(std::string_view title, std::string_view text) {
    if (m_engine.Hooks().showMessage) {
        m_engine.Hooks().showMessage(title, text);
        return;
    }
    const std::string line = std::string(title) + ": " + std::string(text);
    // Passed as an argument, not as the format, so percent signs in the text stay literal.
    Log(0, "%s", line.c_str());
}

}  // namespace velmora
