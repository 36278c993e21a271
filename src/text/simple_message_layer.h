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
    void EnableLinks() override { links_enabled_ = true; }
    void DisableLinks() override { links_enabled_ = false; }
    void AddText(std::string_view text) override { pending_ += text; }
    void NewLine() override { pending_ += '\n'; }
    void ClearPage() override;

    // Text revealed on the current page, and text printed but not revealed.
    const std::string& ShownText() const { return shown_; }
    const std::string& PendingText() const { return pending_; }
    bool LinksEnabled() const { return links_enabled_; }

private:
    std::string shown_;
    std::string pending_;
    bool links_enabled_ = true;
};

}  // namespace velmora
