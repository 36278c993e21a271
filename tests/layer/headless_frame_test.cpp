// One frame of the software path end to end, as a headless run makes it:
// front, software renderer, layer factory, surface cache, tree, capture.
#include <gtest/gtest.h>

#include "graphics/jpg_loader.h"
#include "graphics/png_loader.h"
#include "graphics/psd_loader.h"
#include "graphics/soft/soft_renderer.h"
#include "graphics/surface_manager.h"
#include "layer/layer.h"
#include "layer/velmora_layer.h"

namespace velmora {
namespace {

TEST(HeadlessFrame, ComposeAndCapture) {
    CGraphicRenderer front;
    auto soft = std::make_shared<CSoftRenderer>();
    // AddRenderer and Init return false on success. The layer factory gets the same soft renderer
    // as the front, so the layers it creates belong to the renderer the front captures from.
    ASSERT_FALSE(front.AddRenderer(soft, std::make_shared<CLayerFactory>(soft), std::make_shared<CSurfaceFactory>()));
    CHeadlessWindow window(16, 8);
    ASSERT_FALSE(front.Init(&window));

    CFileFactory files;
    CGraphicLoaders loaders(files);
    loaders.AddLoader(std::make_shared<CPng>());
    loaders.AddLoader(std::make_shared<CJpg>());
    loaders.AddLoader(std::make_shared<CPsdLoader>());
    auto cache = std::make_shared<CSurfaceManager>(*front.GetSurfaceFactory(), loaders, 0);

    CVelmoraLayer root(cache);
    auto addImage = [&](const char* id, const char* file, int x, int y) {
        std::shared_ptr<ILayer> layer = front.GetLayerFactory()->CreateLayer();
        auto surface = cache->GetSurface(file);
        // A failed ASSERT leaves just this lambda, not the test, so the code after the call still
        // runs.
        ASSERT_TRUE(surface) << file;
        layer->SetSurface(surface);
        auto node = std::make_shared<CVelmoraLayer>(cache, layer);
        root.SetChild(id, node);
        node->ApplyProperties({{"left", std::to_string(x)}, {"top", std::to_string(y)}});
    };
    addImage("bg", "../graphics/data/png_rgb", 0, 0);
    addImage("chara", "../graphics/data/png_rgba", 2, 1);
    root.Commit();

    front.RenderStart();
    front.ClearScreen();
    root.Render(CMatrix2D(), 255);
    front.RenderEnd();

    CSurface shot;
    front.Capture(shot);
    ASSERT_EQ(shot.GetWidth(), 16);
    // (4, 1) shows chara's (2, 0) (alpha 155) over bg's (4, 1).
    const uint32_t bg = 0xFF000000u | (40 * 4 + 10) << 16 | (60 * 1 + 20) << 8 | (4 * 1 * 30 + 5);
    // bg is red 170, green 80, blue 125 at this point; chara, placed at (2, 1), is 90, 20, 5.
    const uint32_t ch = uint32_t(155) << 24 | (40 * 2 + 10) << 16 | (60 * 0 + 20) << 8 | (2 * 0 * 30 + 5);
    uint32_t want = 0;
    for (int c = 0; c < 24; c += 8) {
        const int s = int(ch >> c) & 255, d = int(bg >> c) & 255;
        // Red: (90 - 170) * 155 = -12400, shifted right by 8 gives -49 because the shift rounds
        // down, so 170 - 49 = 121. Dividing by 255 would give 122 and miss the renderer's result.
        want |= uint32_t(d + (((s - d) * 155) >> 8)) << c;
    }
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(4, 1))) & 0xFFFFFF, want);
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(6, 1))) & 0xFFFFFF, 0u) << "chara's transparent pixel over black";
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(15, 7))) & 0xFFFFFF, 0u);

    // Taking the scene down gives every surface back.
    root.SetChild("bg", nullptr);
    root.SetChild("chara", nullptr);
    // The pointers made in addImage ended with the lambda, so once the tree lets go of its nodes,
    // no reference held by the test keeps a surface active.
    root.Commit();
    EXPECT_TRUE(cache->GetActiveSurfaces().empty());
}

}  // namespace
}  // namespace velmora
