// Scene helpers shared by the stage tests on either renderer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "stage/stage.h"

namespace velmora::test {

// An opaque node of one colour, made through the stage's own factories so it
// suits whichever renderer the stage chose.
inline std::shared_ptr<CVelmoraLayer> ImageNode(CStage& stage, uint32_t colour, int w, int h) {
    auto surface = stage.GetSurfaceFactory()->CreateSurface();
    EXPECT_FALSE(surface->Init(w, h, PIXEL_BITS_24, 0));
    surface->Fill(0xFF000000u | colour);
    auto layer = stage.GetLayerFactory()->CreateLayer();
    layer->SetSurface(surface);
    return std::make_shared<CVelmoraLayer>(stage.GetSurfaceManager(), layer);
}

// The colour (without alpha) at one point of the last frame.
inline uint32_t ScreenPixel(CStage& stage, int x, int y) {
    CSurface shot;
    stage.GetRenderer()->Capture(shot);
    return uint32_t(shot.GetPixel(CPoint(x, y))) & 0xFFFFFF;
}

}  // namespace velmora::test
