// Jumps, calls and returns, and macros: tags that are labels in macro files.
#include <algorithm>

#include "base/log.h"
#include "engine/register_tags.h"
#include "engine/velmora.h"

namespace velmora {

std::string CVelmora::DescribePlace(const CScriptBlock& at, std::string_view tag, const std::string& file,
                                    const std::string* label) const {
    std::string text = Where(at) + "[" + std::string(tag) + " file=\"" + ToUtf8(file) + "\"";
    if (label) text += " label=\"" + ToUtf8(*label) + "\"";
    return text + "]";
}

// Returns true on failure. The script and label are both resolved before m_caret is replaced, so a
// failed jump leaves the position, waits and queued blocks alone.
bool CVelmora::Jump(const std::string& fileName, const std::string& label) {
    // An empty name stays in the cursor's own script. The copy is also needed because the cursor,
    // whose script name may be the argument, is reset below.
    std::string file = fileName.empty() ? m_caret.script : fileName;
    if (LoadScript(file)) return true;
    int position = 0;
    if (!label.empty()) {
        const CLoadedScript& script = m_scripts[file];
        auto it = script.labels.find(label);
        if (it == script.labels.end()) return true;
        position = it->second;
    }
    // A fresh cursor: a jump also ends any wait and drops queued blocks.
    m_caret = CCaret{};
    m_caret.script = file;
    m_caret.position = position;
    RemoveGlyph();
    return false;
}

// Runs Jump with the old cursor kept on the stack, waits and queued blocks included, so that
// Return resumes it exactly. Returns true on failure.
bool CVelmora::Call(const std::string& file, const std::string& label) {
    if (m_callStack.size() >= kMaxCallDepth) {
        Log(1, "%s 呼び出しが深すぎます。", DescribePlace(CScriptBlock{}, "call", file, &label).c_str());
        return true;
    }
    // Must come before Jump, which overwrites m_caret.
    m_callStack.push_back(m_caret);
    if (Jump(file, label)) {
        m_caret = std::move(m_callStack.back());
        m_callStack.pop_back();
        return true;
    }
    // Reached only after a successful jump, so the failure path has no depth or scope to undo.
    if (m_rightClick.active) ++m_rightClick.depth;
    m_variables.PushLocalScope();
    return false;
}

// Undoes one Call; true means there was nothing to return to.
bool CVelmora::Return() {
    if (m_callStack.empty()) return true;
    m_caret = std::move(m_callStack.back());
    m_callStack.pop_back();
    if (m_rightClick.active) {
        // With two nested calls depth is 2: two returns bring it to 0, and the third leaves the
        // routine itself.
        if (m_rightClick.depth > 0) {
            --m_rightClick.depth;
        } else {
            m_rightClick.active = false;
            WriteSystemData(false);
        }
    }
    if (m_variables.TopLocalScope()) m_variables.PopLocalScope();
    return false;
}

// Tries the macro files in list order, so the first one with a label named like the tag wins.
void CVelmora::CallMacro(const CScriptBlock& block) {
    for (const std::string& file : std::vector<std::string>(m_macroFiles)) {
        if (m_callStack.size() >= kMaxCallDepth) break;
        if (Call(file, block.name)) continue;
        // The parameters are written after Call because it pushes the scope they belong to;
        // earlier they would land in the caller's scope.
        CVelmoraVariables* scope = m_variables.TopLocalScope();
        for (const auto& [name, value] : block.params)
            if (scope) scope->SetString(name, value);
        return;
    }
    Log(1, "%s[%s] 未知のタグ、または未定義のマクロです。", Where(block).c_str(), ToUtf8(block.name).c_str());
}

void RegisterControlFlowTags(CVelmora& engine) {
    CTagTable& tags = engine.Tags();
    auto place = [&engine](CScriptBlock& block, bool) {
        const std::string file(block.Get("file"));
        const std::string label(block.Get("label"));
        bool failed = block.name == "call" ? engine.Call(file, label) : engine.Jump(file, label);
        if (failed)
            Log(1, "%s 指定された場所は見つかりません。",
                engine.DescribePlace(block, block.name, file, &label).c_str());
    };
    tags.Register("jump", place);
    tags.Register("call", place);
    tags.Register("return", [&engine](CScriptBlock&, bool) {
        if (engine.Return()) engine.SetStatus(STATUS_ENDED);
    });
    tags.Register("exit", [&engine](CScriptBlock&, bool) { engine.SetStatus(STATUS_ENDED); });
    // Moves only the position, so unlike Jump it keeps waits and queued blocks.
    tags.Register("\vgoto",
                  [&engine](CScriptBlock& block, bool) { engine.Caret().position = block.GetInt("\vindex", 0); });
    // A zero or missing estimate moves the cursor to the target index; estimate="1" leaves it
    // alone and execution goes on from there.
    auto branch = [&engine](CScriptBlock& block, bool) {
        if (block.GetInt("estimate", 0) == 0) engine.Caret().position = block.GetInt("\vindex", 0);
    };
    tags.Register("if", branch);
    tags.Register("elseif", branch);
    tags.Register("loop", branch);
    tags.Register("macroadd", [&engine](CScriptBlock& block, bool) {
        const std::string file(block.Get("file"));
        auto& files = engine.MacroFiles();
        // A repeated add keeps the file's first place, and with it its priority in CallMacro.
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    });
    tags.Register("macrodel", [&engine](CScriptBlock& block, bool) {
        auto& files = engine.MacroFiles();
        auto it = std::find(files.begin(), files.end(), block.Get("file"));
        if (it != files.end()) files.erase(it);
    });
}

}  // namespace velmora
