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

class CEngineVarHost : public IVarTagHost {
public:
    explicit CEngineVarHost(CVelmora& engine) : m_engine(engine) {}
    CVelmoraVariables& Variables() override { return m_engine.Variables(); }
    int Random() override { return m_engine.Random(); }
    std::string ScriptName() const override { return m_engine.Caret().script; }
    int Encoding() const override { return m_engine.Encoding(); }
    std::string SaveDirectory() const override { return CDynamicVariables::Instance().GetString("SaveDataPath"); }
    bool SubsystemFunction(std::string_view system, const std::string& name, const CScriptBlock& block) override {
        CDynamicVariables& config = CDynamicVariables::Instance();
        if (system == "screen_width")
            m_engine.Variables().SetInt(name, config.GetInt("ini.Width"));
        else if (system == "screen_height")
            m_engine.Variables().SetInt(name, config.GetInt("ini.Height"));
        else if (system == "get_font")
            GetFontFunction(m_engine.Variables(), name, block, m_engine.Encoding());
        else if (system == "get_sound_info")
            m_engine.Sound().WriteSoundInfo(name, block);
        else
            return true;
        return false;
    }

private:
    CVelmora& m_engine;
};

}  // namespace

void RegisterScriptTags(CVelmora& engine) {
    auto host = std::make_shared<CEngineVarHost>(engine);
    engine.Tags().Register("var", [host](CScriptBlock& block, bool) { VarTag(*host, block); });
    engine.Tags().Register("file", [&engine](CScriptBlock& block, bool) { FileTag(block, engine.Caret().script); });
}

}  // namespace velmora
