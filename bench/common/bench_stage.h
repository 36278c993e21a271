// A stage for benches on a headless window: the configuration set afresh
// for the window's size, then the software compositor or OpenGL (hidden,
// a software rasteriser allowed where there is no GPU).
#pragma once

#include <memory>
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

}  // namespace velmora::bench
