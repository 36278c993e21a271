// The stage as the engine sees it: frame update and input pass, the current
// message layer, and the few layer-tree operations the engine performs
// itself (glyphs, fades, suspending drags). The stage of the graphics and
// layer subsystems implements it; CMinimalStage stands in until then.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "text/message_layer.h"
#include "text/simple_message_layer.h"

namespace velmora {

class IEngineStage {
public:
    virtual ~IEngineStage() = default;

    // Layer tree update and input pass.
    virtual void Update(uint32_t now) = 0;
    // A new empty tree and the message layers "backlog" and "" (current).
    virtual void Reset(int encoding) = 0;
    virtual IMessageLayer* CurrentMessageLayer() = 0;
    virtual std::string CurrentMessageLayerName() const = 0;

    virtual bool HasLayer(const std::string& path) = 0;
    virtual void SetLayerVisible(const std::string& path, bool visible) = 0;
    // Puts a layer at the end of the current message layer's text, offset
    // by (x, y), taking it out of the tree; ReturnHomingGlyph puts it back
    // under its name, hidden.
    virtual void PlaceHomingGlyph(const std::string& path, int x, int y) = 0;
    virtual void ReturnHomingGlyph(const std::string& path) = 0;
    virtual void SuspendEvents(bool suspend) = 0;
    // One-second alpha fade of a layer (skipped when the name names nothing).
    virtual void FadeLayer(const std::string& path, bool in) = 0;

    // Drawing: true when the stage composed a frame (pixels valid).
    virtual bool Render() = 0;
    virtual bool IsSoftware() const = 0;
    virtual void ResetScreen() = 0;
};

// Message layers without drawing and no layer tree.
class CMinimalStage : public IEngineStage {
public:
    CMinimalStage() { Reset(0); }

    void Update(uint32_t) override {}
    void Reset(int encoding) override;
    IMessageLayer* CurrentMessageLayer() override { return &layers_[current_]; }
    std::string CurrentMessageLayerName() const override { return current_; }
    CSimpleMessageLayer& MessageLayer(const std::string& name) { return layers_[name]; }

    bool HasLayer(const std::string&) override { return false; }
    void SetLayerVisible(const std::string&, bool) override {}
    void PlaceHomingGlyph(const std::string&, int, int) override {}
    void ReturnHomingGlyph(const std::string&) override {}
    void SuspendEvents(bool) override {}
    void FadeLayer(const std::string&, bool) override {}

    bool Render() override { return false; }
    bool IsSoftware() const override { return false; }
    void ResetScreen() override {}

private:
    std::map<std::string, CSimpleMessageLayer> layers_;
    std::string current_;
};

}  // namespace velmora
