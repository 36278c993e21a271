// A stage for benches on a headless window: the configuration set afresh
// for the window's size, then the software compositor or OpenGL (hidden,
// a software rasteriser allowed where there is no GPU).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/dynamic_variables.h"
#include "stage/stage.h"

namespace velmora::bench {

// The stage may come out with the other renderer when OpenGL is not there:
// callers compare IsSoftware() with what they asked for.
inline std::unique_ptr<CStage> MakeBenchStage(CHeadlessWindow& window, bool software) {
    CDynamicVariables::Destroy();
    CDynamicVariables& config = CDynamicVariables::Instance();
    config.SetInt("ini.Width", window.GetClientWidth());
    config.SetInt("ini.Height", window.GetClientHeight());
    if (software) config.SetMap("ApplicationArguments", {{"fsr", ""}});
    SStageOptions options;
    options.window = &window;
    options.gl.hiddenWindow = true;
    options.gl.allowSoftwareRasterizer = true;
    return std::make_unique<CStage>(std::move(options));
}

// A layer of one colour over the whole screen as the root's child name.
// True on failure.
inline bool AddBackdrop(CStage& stage, const std::string& name, uint32_t colour) {
    auto surface = stage.GetSurfaceFactory()->CreateSurface();
    if (surface->Init(stage.GetRenderer()->GetWidth(), stage.GetRenderer()->GetHeight(), PIXEL_BITS_24, 0)) return true;
    surface->Fill(colour);
    auto layer = stage.GetLayerFactory()->CreateLayer();
    layer->SetSurface(surface);
    stage.GetRootLayer()->SetChild(name, std::make_shared<CVelmoraLayer>(stage.GetSurfaceManager(), layer));
    return false;
}

}  // namespace velmora::bench
