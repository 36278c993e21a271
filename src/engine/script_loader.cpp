// Loading script files once into block lists and label tables.
#include <algorithm>

#include "base/log.h"
#include "engine/velmora.h"
#include "file/file_factory.h"
#include "platform/file_system.h"
#include "script/velmora_parser.h"

namespace velmora {

void CVelmora::ReloadScripts() {
    // Files may have been added since they were last looked for.
    platform::ClearPathCache();
    m_scripts.clear();
    m_runningScript = nullptr;
    for (const CCaret& entry : m_callStack) {
        std::string name = entry.script;
        if (!name.empty() && LoadScript(name)) Log(1, "%s: script not found", ToUtf8(name).c_str());
    }
    std::string name = m_caret.script;
    if (!name.empty() && LoadScript(name)) Log(1, "%s: script not found", ToUtf8(name).c_str());
}

bool CVelmora::LoadScript(std::string& name) {
    if (m_scripts.count(name)) return false;
    std::string withExtension = name + ".iet";
    if (m_scripts.count(withExtension)) {
        name = withExtension;
        return false;
    }
    if (m_missingScripts.Has(name)) return true;
    CVelmoraPackFileFactory factory;
    std::vector<uint8_t> bytes;
    if (name.empty() || ReadWholeFile(factory, name, bytes)) {
        if (ReadWholeFile(factory, withExtension, bytes)) {
            m_missingScripts.Add(name);
            return true;
        }
        name = withExtension;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    CParsedScript parsed = ParseScript(text, m_encoding, CVelmoraParser::LoadTagSettings());
    std::string file = ToUtf8(name);
    for (CScriptBlock& block : parsed.blocks) {
        if (block.name != "lua") continue;
        const std::string chunk(block.Get("script"));
        if (!chunk.empty()) {
            // The block's line is that of [/lua]: the chunk starts as many
            // lines earlier as it holds line breaks.
            const int firstLine = block.line - static_cast<int>(std::count(chunk.begin(), chunk.end(), '\n'));
            if (m_lua->RunChunk(chunk, "@" + file, firstLine))
                Log(1, "%s(%d): [Lua] %s", file.c_str(), block.line, m_lua->LastErrorForLog().c_str());
        }
        // The chunk has run; the block keeps its key without the text.
        if (block.Has("script")) block.params.Set("script", "");
    }
    for (const std::string& error : parsed.errors) Log(1, "%s%s", file.c_str(), error.c_str());
    CLoadedScript& script = m_scripts[name];
    script.blocks = std::move(parsed.blocks);
    script.labels = std::move(parsed.labels);
    return false;
}

}  // namespace velmora
