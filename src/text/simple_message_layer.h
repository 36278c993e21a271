// A message layer without drawing: it collects printed text and reveals it
// at once. Stands in until layers with fonts and layout take its place.
#pragma once

#include <string>

#include "text/message_layer.h"

namespace velmora {

class CSimpleMessageLayer : public virtual IMessageLayer {
public:
    void Show(ESceneList list, bool cont) override;
    void FinishShow() override {}
    void FinishShowAndInvalidate() override {}
    bool IsShowDone() const override { return true; }
    bool IsClearDone() const override { return true; }
    void EnableLinks() override { m_linksEnabled = true; }
    void DisableLinks() override { m_linksEnabled = false; }
    void AddText(std::string_view text) override { m_pending += text; }
    void NewLine() override { m_pending += '\n'; }
    void ClearPage() override;

    // Text revealed on the current page, and text printed but not revealed.
    const std::string& ShownText() const { return m_shown; }
    const std::string& PendingText() const { return m_pending; }
    bool LinksEnabled() const { return m_linksEnabled; }

private:
    std::string m_shown;
    std::string m_pending;
    bool m_linksEnabled = true;
};

}  // namespace velmora
