// The stage of the graphics subsystem as the engine's bridge drives it,
// behind a small interface so that the engine's headers and the stage's
// meet in no file.
#pragma once

#include <memory>
#include <string>

#include "graphics/render_window.h"

namespace velmora {

class CLayerTags;
class ILayerTagHost;

class IStagePort {
public:
    virtual ~IStagePort() = default;

    // The input pass of the frame update.
    virtual void ProcessInput() = 0;
    virtual void Reset(int encoding) = 0;
    virtual bool HasLayer(const std::string& path) = 0;
    virtual void SetLayerVisible(const std::string& path, bool visible) = 0;
    virtual void SuspendEvents(bool suspend) = 0;
    // One-second opacity fade of a layer; nothing when path names nothing.
    virtual void FadeLayer(const std::string& path, bool in) = 0;
    // True when a frame was composed.
    virtual bool Render() = 0;
    virtual bool IsSoftware() const = 0;
    virtual void ResetScreen() = 0;
    // Writes the last composed frame as PNG. True on failure.
    virtual bool SaveFrame(const std::string& path) = 0;
    // The layer, tween and screen tags on this stage.
    virtual std::unique_ptr<CLayerTags> MakeLayerTags(ILayerTagHost& host) = 0;
};

std::unique_ptr<IStagePort> MakeStagePort(IRenderWindow* window);

}  // namespace velmora
