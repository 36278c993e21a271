// The engine's side of the backlog: voices played again, the screen and the
// message layer pages are built from.
#pragma once

#include "text/backlog.h"

namespace velmora {

class CVelmora;

class CBacklogHost : public IBacklogHost {
public:
    explicit CBacklogHost(CVelmora& engine) : m_engine(engine) {}
    void PlayVoice(const CScriptBlock& block) override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    std::shared_ptr<CTextLayer> TemplateLayer() override;

private:
    CVelmora& m_engine;
};

}  // namespace velmora
