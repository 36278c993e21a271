// The engine's side of the message-layer tags: the stage's message layers,
// the text effect lists, the executor's next blocks and the text records.
#pragma once

#include "text/message_host.h"

namespace velmora {

class CVelmora;

class CMessageHost : public IMessageHost {
public:
    explicit CMessageHost(CVelmora& engine) : m_engine(engine) {}

    std::string Where(const CScriptBlock& block) const override;
    std::string ToUtf8(std::string_view text) const override;
    bool IsFastForward() const override;
    CVelmoraVariables& Variables() override;
    CTextLayer* CurrentLayer() override;
    std::string CurrentLayerName() const override;
    void SelectLayer(const std::string& name, int attach) override;
    const std::list<CTweenInfo>& SceneTweens(ESceneList list) override;
    void RemoveGlyph() override;
    void RunNext(std::vector<CScriptBlock> blocks) override;
    std::string CurrentScript() const override;
    void RunLinkAction(const CScriptBlock& action) override;
    void RecordText(const CScriptBlock& block) override;
    void EndPageRecords(const std::deque<CFontProperty>& fonts) override;
    void EndPageBacklog(const CScriptBlock& rp, const std::deque<CFontProperty>& fonts) override;
    void RecordMessageLayer(const std::string& name, const CScriptBlock& block) override;

private:
    CVelmora& m_engine;
};

}  // namespace velmora
