// The stage as the engine sees it: frame update and input pass, the current
// message layer, the few layer-tree operations the engine performs itself
// (glyphs, fades, suspending drags), drawing, and the stage's own tags.
// CStage implements it; the engine's minimal stage stands in for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script/script_block.h"
#include "script/tag_handler.h"
#include "script/velmora_variables.h"
#include "stage/stage_host.h"
#include "text/text_layer.h"

namespace velmora {

class IEngineStage {
public:
    virtual ~IEngineStage() = default;

    // Hands the stage's tags to registrar; they call back into host, which
    // outlives them.
    virtual void Attach(IStageHost& host, const TagRegistrar& registrar) = 0;

    // Layer tree update and input pass.
    virtual void Update(uint32_t now) = 0;
    // A new empty tree and the message layers "backlog" and "" (current).
    virtual void Reset(int encoding) = 0;
    virtual CTextLayer* CurrentMessageLayer() = 0;
    virtual std::string CurrentMessageLayerName() const = 0;
    // Makes the message layer of that name when there is none and makes it
    // current; attach > 0 puts it into the layer tree under its name, < 0
    // takes it out, 0 leaves it.
    virtual void SelectMessageLayer(const std::string& name, int attach) = 0;
    // The message layer of that name, made or not; null when there is none.
    virtual std::shared_ptr<CTextLayer> FindMessageLayer(const std::string& name) const { return nullptr; }
    // The root's child of that name becomes a node holding object (null
    // removes the child).
    virtual void SetRootChild(const std::string& name, std::shared_ptr<IDisplayObject> object) {}
    // The screen the layer tree is drawn on, in its own pixels.
    virtual int ScreenWidth() const { return 0; }
    virtual int ScreenHeight() const { return 0; }
    // The message layers that are part of the layer tree.
    virtual std::vector<std::string> AttachedMessageLayers() const = 0;

    virtual bool HasLayer(const std::string& path) = 0;
    // The "get_layer_info" function of `var` (block holds its parameters).
    virtual void WriteLayerInfo(CVelmoraVariables& vars, const std::string& name, const CScriptBlock& block) = 0;
    virtual void SetLayerVisible(const std::string& path, bool visible) = 0;
    // Puts a layer at the end of the current message layer's text, offset
    // by (x, y), taking it out of the tree; ReturnHomingGlyph puts it back
    // under its name, hidden.
    virtual void PlaceHomingGlyph(const std::string& path, int x, int y) = 0;
    virtual void ReturnHomingGlyph(const std::string& path) = 0;
    virtual void SuspendEvents(bool suspend) = 0;
    // One-second alpha fade of a layer (skipped when the name names nothing).
    virtual void FadeLayer(const std::string& path, bool in) = 0;

    // The one-second fade after a reset: onFinished runs when it ends.
    virtual void StartFade(std::function<void()> onFinished) = 0;
    // A click or fast-forward ends that fade, or a transition, at once.
    virtual void FinishFade() = 0;
    // Shows what the tags built since the last transition, at once.
    virtual void Flip() = 0;

    // Drawing: true when the stage composed a frame (pixels valid).
    virtual bool Render() = 0;
    virtual bool IsSoftware() const = 0;
    virtual void ResetScreen() = 0;
    // Writes the last composed frame as PNG. True on failure.
    [[nodiscard]] virtual bool SaveFrame(const std::string& path) = 0;
};

}  // namespace velmora
