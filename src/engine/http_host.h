// The engine's side of the HTTP tags.
#pragma once

#include "net/http_host.h"

namespace velmora {

// Declared only, so this header does not pull in velmora.h.
class CVelmora;

class CHttpHost : public IHttpHost {
public:
    explicit CHttpHost(CVelmora& engine) : m_engine(engine) {}

    std::string Where(const CScriptBlock& block) const override;
    std::string ToUtf8(std::string_view text) const override;
    std::string FromUtf8(std::string_view text) const override;
    CVelmoraVariables& Variables() override;
    void WaitForRequest() override;
    void RunEventAction(const CScriptBlock& action) override;
    // In bytes, though the setting is in MiB.
    size_t MemoryLimit() const override;
    std::string CaFile() const override;

private:
    // Not owned: the engine must outlive this object, as nearly all the methods go through it.
    CVelmora& m_engine;
};

}  // namespace velmora
