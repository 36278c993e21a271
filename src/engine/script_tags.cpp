// Tags of the script and file subsystems: `var` with the engine as its host,
// and `file`.
#include <memory>

#include "engine/register_tags.h"
#include "engine/velmora.h"
#include "platform/dynamic_variables.h"
#include "script/file_tag.h"
#include "script/var_tag.h"
#include "text/font_functions.h"

namespace velmora {

namespace {

// Holds only a reference, so each call sees the engine as it is at that moment; the engine must
// outlive the host.
class CEngineVarHost : public IVarTagHost {
public:
    explicit CEngineVarHost(CVelmora& engine) : m_engine(engine) {}
    CVelmoraVariables& Variables() override { return m_engine.Variables(); }
    int Random() override { return m_engine.Random(); }
    std::string ScriptName() const override { return m_engine.Caret().script; }
    int Encoding() const override { return m_engine.Encoding(); }
    std::string SaveDirectory() const override { return CDynamicVariables::Instance().GetString("SaveDataPath"); }
    // Returns true when the system name is not one handled here, with no variable written. False
    // means only that the name was recognised: a branch may still have written nothing, as with an
    // unknown layer id or backlog page.
    bool SubsystemFunction(std::string_view system, const std::string& name, const CScriptBlock& block) override {
        CDynamicVariables& config = CDynamicVariables::Instance();
        if (system == "screen_width")
            m_engine.Variables().SetInt(name, config.GetInt("ini.Width"));
        else if (system == "screen_height")
            m_engine.Variables().SetInt(name, config.GetInt("ini.Height"));
        else if (system == "fullscreen")
            m_engine.Variables().SetInt(name, m_engine.IsFullscreen() ? 1 : 0);
        else if (system == "get_layer_info")
            m_engine.Stage().WriteLayerInfo(m_engine.Variables(), name, block);
        else if (system == "get_font")
            GetFontFunction(m_engine.Variables(), name, block, m_engine.Encoding());
        else if (system == "get_sound_info")
            m_engine.Sound().WriteSoundInfo(name, block);
        else if (system == "get_message_layer_width" || system == "get_message_layer_height")
            WriteMessageLayerSize(name, system == "get_message_layer_width");
        else if (system == "get_message_tags")
            WriteMessageTags(name, block);
        else if (system == "get_backlog_size")
            m_engine.Variables().SetInt(name, m_engine.Backlog().GetPageCount());
        else if (system == "get_backlog_tags")
            WriteBacklogTags(name, block);
        else
            return true;
        return false;
    }

private:
    void WriteMessageLayerSize(const std::string& name, bool width) {
        const CTextLayer* layer = m_engine.Stage().CurrentMessageLayer();
        // With no current message layer the size is 0, so the variable is still written.
        const int size = !layer ? 0 : width ? layer->GetFontProperty().width : layer->GetFontProperty().height;
        m_engine.Variables().SetInt(name, size);
    }
    // The font settings in effect on a message layer (with allfont), then
    // the blocks of its page.
    void WriteMessageTags(const std::string& name, const CScriptBlock& block) {
        const std::string id(block.Get("id"));
        const auto& stacks = m_engine.Messages().State().fontStacks;
        auto stack = stacks.find(id);
        // A layer without a font stack ends here: variables under this name keep what they held,
        // and no size of 0 is written.
        if (stack == stacks.end()) return;
        std::vector<std::string> entries;
        // Fonts are opt-in here: without allfont only the page's blocks are listed.
        // WriteBacklogTags leaves them out only for "0".
        if (block.Has("allfont") && block.Get("allfont") != "0")
            for (const CFontProperty& property : stack->second) entries.push_back(property.ToText());
        const auto& records = m_engine.SaveData().textRecords;
        // A layer with fonts but no recorded page still gets its entries and a size.
        if (auto page = records.find(id); page != records.end())
            for (const CScriptBlock& element : page->second) entries.push_back(FormatElementText(element));
        WriteEntries(name, entries);
    }
    // A backlog page as get_message_tags reports a layer: its font state
    // (unless allfont is "0"), then its blocks.
    void WriteBacklogTags(const std::string& name, const CScriptBlock& block) {
        const CBackLog& backlog = m_engine.Backlog();
        // A missing page attribute becomes -1. When there are no blocks for the index, the
        // function returns before writing, so an earlier result stays in place.
        const int index = block.GetInt("page", -1);
        const CBackLog::PageBlocks* blocks = backlog.GetPageBlocks(index);
        if (!blocks) return;
        std::vector<std::string> entries;
        // Font entries take the lowest indexes: with two fonts and three blocks, the blocks are 2
        // to 4 and the size is 5.
        if (block.Get("allfont") != "0")
            for (const CFontProperty& property : *backlog.GetFontState(index)) entries.push_back(property.ToText());
        for (const CScriptBlock& element : *blocks) entries.push_back(FormatElementText(element));
        WriteEntries(name, entries);
    }
    // Two entries under "f.t" become f.t.0 and f.t.1, with f.t.size set to 2. An empty list writes
    // just a size of 0. Entries of an earlier, longer result are not removed here, so a reader has
    // to stop at the size.
    void WriteEntries(const std::string& name, const std::vector<std::string>& entries) {
        CVelmoraVariables& vars = m_engine.Variables();
        for (size_t i = 0; i < entries.size(); ++i) vars.SetString(name + "." + std::to_string(i), entries[i]);
        vars.SetInt(name + ".size", static_cast<int>(entries.size()));
    }

    CVelmora& m_engine;
};

}  // namespace

void RegisterScriptTags(CVelmora& engine) {
    // The handler shares ownership of the host, which keeps it alive after this function returns.
    auto host = std::make_shared<CEngineVarHost>(engine);
    engine.Tags().Register("var", [host](CScriptBlock& block, bool) { VarTag(*host, block); });
    // The script name is read when the tag runs, not at registration, so it is that of the script
    // the cursor is in then.
    engine.Tags().Register("file", [&engine](CScriptBlock& block, bool) { FileTag(block, engine.Caret().script); });
}

}  // namespace velmora
