// The engine's side of the Lua bridge: what the CLua methods reach.
#pragma once

#include "lua/lua_host.h"

namespace velmora {

class CVelmora;

class CLuaHost : public ILuaHost {
public:
    explicit CLuaHost(CVelmora& engine) : m_engine(engine) {}

    std::string Where(const CScriptBlock& block) const override;
    std::string ToUtf8(std::string_view text) const override;
    // Runs before returning, as a call that is not internal, so the trace and the tag filter see
    // it too.
    void ExecuteBlock(const CScriptBlock& block) override;
    void EnqueueBlock(CScriptBlock block) override;
    std::string Evaluate(const std::string& expression) override;
    int Random() override;
    int GetStatus() const override;
    void SetStatusQuietly(int status) override;
    std::vector<SStackEntry> ScriptStack() const override;
    // Leaves the position alone; set both to move to another script.
    void SetCurrentScript(const std::string& file) override;
    void SetCurrentPosition(int index) override;
    // The result points into the loaded script and must not be kept across a reload.
    const CScriptBlock* FindBlock(const std::string& file, int index) const override;
    void SetEventHandler(const std::string& event, const std::string& handler) override;
    CInput& Input() override;

private:
    // Not owned; the engine must outlive this object.
    CVelmora& m_engine;
};

}  // namespace velmora
