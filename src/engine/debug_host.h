// The engine's side of the debug server, the debugger link and the debug
// tags.
#pragma once

#include "net/debug_host.h"

namespace velmora {

class CVelmora;

class CDebugHost : public IDebugHost {
public:
    explicit CDebugHost(CVelmora& engine) : m_engine(engine) {}

    CVelmoraVariables& Variables() override;
    int Encoding() const override;
    std::string Trace() const override;
    std::string RunLua(std::string_view chunk, const std::string& function) override;
    std::string Where(const CScriptBlock& block) const override;
    std::string ToUtf8(std::string_view text) const override;
    int DebugMode() override;
    void SetDebugMode(int mode) override;
    void SetDebugLevel(int level) override;
    void ReloadScripts() override;
    void ShowMessage(std::string_view title, std::string_view text) override;

private:
    CVelmora& m_engine;
};

}  // namespace velmora
