// What the engine asks of the current message layer: revealing the text
// printed since the last reveal, the state of reveal and clear effects,
// links, and the place at the end of the text for a click-wait glyph.
#pragma once

#include <string_view>

namespace velmora {

// Which of the layer's scene tween lists a reveal plays.
enum class ESceneList { NONE, IN, OUT, SHOW, HIDE };

class IMessageLayer {
public:
    virtual ~IMessageLayer() = default;

    // Reveals the text added since the last reveal with the given list (NONE
    // while fast-forwarding); cont: continue the current page.
    virtual void Show(ESceneList list, bool cont) = 0;
    // Ends a running reveal at once.
    virtual void FinishShow() = 0;
    virtual void FinishShowAndInvalidate() = 0;
    virtual bool IsShowDone() const = 0;
    virtual bool IsClearDone() const = 0;
    virtual void EnableLinks() = 0;
    virtual void DisableLinks() = 0;

    // Text the tags of this layer print (the text is in the script encoding).
    virtual void AddText(std::string_view text) = 0;
    virtual void NewLine() = 0;
    // Page break: the page is cleared.
    virtual void ClearPage() = 0;
};

}  // namespace velmora
