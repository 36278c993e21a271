// The OpenGL picture against the software picture for the same scenes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gl_test_support.h"
#include "graphics/gl/gl_surface.h"
#include "graphics/soft/soft_renderer.h"
#include "layer/gl/gl_layer.h"
#include "layer/layer.h"

namespace velmora {
namespace {

constexpr int kW = test::kGlScreenWidth;
constexpr int kH = test::kGlScreenHeight;

// A picture with every byte varying, and alpha running through 0 and 255.
void Paint(ISurface& s, int seed) {
    s.Lock();
    for (int y = 0; y < s.GetHeight(); ++y) {
        uint8_t* row = s.GetLine(y);
        for (int x = 0; x < s.GetWidth(); ++x) {
            if (s.GetBytesPerPixel() == 1) {
                // An 8-bit surface, such as a mask, has one byte per pixel and no alpha, so the
                // four-byte writes below must not run for it.
                row[x] = uint8_t((x * 37 + y * 11 + seed) & 255);
                continue;
            }
            uint8_t* p = row + x * 4;
            p[0] = uint8_t((x * 13 + y * 7 + seed) & 255);
            p[1] = uint8_t((x * 5 + y * 17 + seed * 3) & 255);
            p[2] = uint8_t((x * 29 + y * 3 + seed * 7) & 255);
            // The remainder runs from 0 to 299: up to 255 it is the alpha itself, 256 to 280
            // become 255, and 281 to 299 become 0. With seed 1, pixel (11, 1) gives 253 + 41 + 1 =
            // 295 and ends up fully transparent. A 24-bit surface gets 255 in its fourth byte
            // instead.
            const int a = (x * 23 + y * 41 + seed) % 300;
            p[3] = s.GetPixelBits() == PIXEL_BITS_24 ? 255 : uint8_t(a > 255 ? (a > 280 ? 0 : 255) : a);
        }
    }
    s.Update();
    s.Unlock();
}

// One scene: the format of the 40 x 30 image and the layer settings to draw it with. A case names
// just the fields it changes, and must keep them in declaration order, as designated initializers
// demand.
struct SCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    PIXEL_BITS bits = PIXEL_BITS_32;
    int mode = LAYER_MODE_NORMAL;
    int alpha = 255;
    int x = 7, y = 5;
    int rotate = 0;
    // Fixed point with 0x10000 as 1, so 0x14000 is 1.25 and 0xC000 is 0.75.
    int xscale = 0x10000, yscale = 0x10000;
    bool reverseX = false, reverseY = false;
    CRect clip = CRect();
    bool mask = false;
    int key = -1;  // -1: the colour of the surface's pixel (3, 2)
    // Has no effect on the drawing; it picks the tolerance, 1 instead of 0, and has to be set by
    // hand for a rotated or scaled case. A case that is merely mirrored or clipped leaves it off
    // and must match exactly.
    bool transformed = false;
};

const SCase kCases[] = {
    {.name = "normal32"},
    {.name = "normal32Faded", .alpha = 128},
    {.name = "normal24", .bits = PIXEL_BITS_24},
    {.name = "normal24Faded", .bits = PIXEL_BITS_24, .alpha = 77},
    {.name = "add32", .mode = LAYER_MODE_ADD},
    {.name = "add24Faded", .bits = PIXEL_BITS_24, .mode = LAYER_MODE_ADD, .alpha = 200},
    {.name = "multiply32", .mode = LAYER_MODE_MULTIPLY},
    {.name = "multiply24", .bits = PIXEL_BITS_24, .mode = LAYER_MODE_MULTIPLY},
    {.name = "multiply32Faded", .mode = LAYER_MODE_MULTIPLY, .alpha = 90},
    {.name = "screen32", .mode = LAYER_MODE_SCREEN},
    {.name = "screen24Faded", .bits = PIXEL_BITS_24, .mode = LAYER_MODE_SCREEN, .alpha = 140},
    {.name = "colorKey24", .bits = PIXEL_BITS_24, .mode = LAYER_MODE_COLOR_KEY},
    {.name = "colorKey32Faded", .mode = LAYER_MODE_COLOR_KEY, .alpha = 100},
    {.name = "mask24", .bits = PIXEL_BITS_24, .mask = true},
    {.name = "mask32Faded", .alpha = 180, .mask = true},
    {.name = "clip32", .clip = CRect::FromSize(4, 3, 20, 9)},
    {.name = "clip24Add", .bits = PIXEL_BITS_24, .mode = LAYER_MODE_ADD, .clip = CRect::FromSize(10, 0, 7, 30)},
    {.name = "offLeftTop", .x = -9, .y = -4},
    {.name = "offRightBottom", .x = kW - 12, .y = kH - 6},
    {.name = "mirrorX", .reverseX = true},
    {.name = "mirrorXY", .reverseX = true, .reverseY = true},
    {.name = "rotate30", .rotate = 30, .transformed = true},
    // Around a turned opaque image both leave the target alone.
    {.name = "rotate24", .bits = PIXEL_BITS_24, .rotate = 30, .transformed = true},
    {.name = "rotate24ScaledFaded",
     .bits = PIXEL_BITS_24,
     .alpha = 160,
     .rotate = 135,
     .xscale = 0x14000,
     .transformed = true},
    {.name = "rotateColorKey32", .mode = LAYER_MODE_COLOR_KEY, .rotate = 60, .transformed = true},
    {.name = "rotate200Scaled", .rotate = 200, .xscale = 0x18000, .yscale = 0xC000, .transformed = true},
    {.name = "rotateMirrorScreen", .mode = LAYER_MODE_SCREEN, .rotate = -45, .reverseX = true, .transformed = true},
    {.name = "scaledMaskFaded", .alpha = 150, .xscale = 0x14000, .yscale = 0x14000, .mask = true, .transformed = true},
    {.name = "scaledClipMultiply",
     .mode = LAYER_MODE_MULTIPLY,
     .xscale = 0x8000,
     .yscale = 0x20000,
     .clip = CRect::FromSize(3, 2, 25, 12),
     .transformed = true},
};

class GlCompareTest : public ::testing::TestWithParam<SCase> {
protected:
    void SetUp() override {
        std::string reason;
        m_gl = test::SharedGlRenderer(&reason);
        // GTEST_SKIP returns from here and keeps the test body from running, so the body needs no
        // null check on m_gl.
        if (!m_gl) GTEST_SKIP() << "no OpenGL 3.3 core context: " << reason;
        m_soft = std::make_shared<CSoftRenderer>();
        CHeadlessWindow window(kW, kH);
        // Init returns true on failure, hence the false checks throughout.
        ASSERT_FALSE(m_soft->Init(&window));
    }

    // Draws a background and the case's layer with one renderer; returns the
    // captured screen.
    void Compose(IGraphicRenderer& renderer, ISurfaceFactory& surfaces, ILayerFactory& layers, const SCase& c,
                 CSurface& shot) {
        // A failed ASSERT in here ends this function alone. The caller carries on with a shot that
        // was not captured, which the size checks in ExpectSame then stop.
        auto background = surfaces.CreateSurface();
        ASSERT_FALSE(background->Init(kW, kH, PIXEL_BITS_24, 0));
        Paint(*background, 99);
        auto image = surfaces.CreateSurface();
        // The image takes another seed than the background, so a blend that picks the wrong source
        // shows up in the bytes.
        ASSERT_FALSE(image->Init(40, 30, c.bits, 0));
        Paint(*image, 1);

        auto back = layers.CreateLayer();
        back->SetSurface(background);
        auto layer = layers.CreateLayer();
        layer->SetSurface(image);
        if (c.mask) {
            auto mask = surfaces.CreateSurface();
            ASSERT_FALSE(mask->Init(40, 30, PIXEL_BITS_8, 0));
            Paint(*mask, 5);
            layer->SetMask(mask);
            // Without this check a layer that refused the mask would go unnoticed: both pictures
            // would lack it and could still agree.
            ASSERT_EQ(layer->GetMask(), mask);
        }
        layer->SetX(c.x);
        layer->SetY(c.y);
        layer->SetAlpha(c.alpha);
        // (20, 15) is the middle of the 40 x 30 image.
        layer->SetAnchorX(20);
        layer->SetAnchorY(15);
        layer->SetRotate(c.rotate);
        layer->SetXScale(c.xscale);
        layer->SetYScale(c.yscale);
        layer->SetReverseX(c.reverseX);
        layer->SetReverseY(c.reverseY);
        layer->SetClip(c.clip);
        layer->SetLayerMode(c.mode);
        image->Lock();
        // Taking the key from the image makes sure at least one pixel matches it. For seed 1 the
        // bytes at (3, 2) are 54, 52 and 100, which gives the key 0x643436 once the alpha is
        // masked off.
        const uint32_t keyPixel = uint32_t(image->GetPixel(CPoint(3, 2)));
        image->Unlock();
        layer->SetColorKey(c.key >= 0 ? c.key : int(keyPixel & 0xFFFFFF));

        renderer.RenderStart();
        renderer.ClearScreen();
        CMatrix2D screen;
        // The background has to go first, since the blend modes read what is already on the
        // target. Both get an identity matrix and alpha 255, so any fading comes from the layer's
        // own settings.
        back->Render(screen, 255);
        layer->Render(screen, 255);
        renderer.RenderEnd();
        renderer.Capture(shot);
    }

    static void ExpectSame(CSurface& soft, CSurface& gl, int tolerance);

    std::shared_ptr<CGlRenderer> m_gl;
    std::shared_ptr<CSoftRenderer> m_soft;
};

TEST_P(GlCompareTest, MatchesSoftwarePicture) {
    const SCase& c = GetParam();
    CSurface soft;
    CSurfaceFactory softSurfaces;
    CLayerFactory softLayers(m_soft);
    Compose(*m_soft, softSurfaces, softLayers, c, soft);
    // Both ways of reading the target: texture barrier and copy.
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "target copied" : "texture barrier");
        auto renderer = test::SharedGlRenderer(nullptr, copy);
        // SetUp has already skipped machines without a context, so a missing copying renderer is a
        // failure here and not a skip.
        ASSERT_TRUE(renderer);
        // On a driver without the barrier function both rounds go through copies, and that is
        // accepted.
        ASSERT_EQ(renderer->UsesTextureBarrier(), !copy && renderer->Api().TextureBarrier != nullptr);
        CSurface gl;
        CGlSurfaceFactory glSurfaces(renderer);
        CGlLayerFactory glLayers(renderer);
        Compose(*renderer, glSurfaces, glLayers, c, gl);
        ExpectSame(soft, gl, c.transformed ? 1 : 0);
    }
}

void GlCompareTest::ExpectSame(CSurface& soft, CSurface& gl, int tolerance) {
    // These come before the loops because the loops read kW x kH pixels from both pictures without
    // further checks.
    ASSERT_EQ(soft.GetWidth(), kW);
    ASSERT_EQ(gl.GetWidth(), kW);
    ASSERT_EQ(gl.GetHeight(), kH);

    // Untransformed layers must match exactly; bilinear ones may differ by
    // one step of rounding.
    int worst = 0, bad = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kH; ++y) {
        const uint8_t* a = soft.GetLine(y);
        const uint8_t* b = gl.GetLine(y);
        for (int x = 0; x < kW; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                // Pixels are four bytes apart, but just the three colour bytes are compared; the
                // fourth is ignored.
                const int diff = std::abs(int(a[x * 4 + ch]) - int(b[x * 4 + ch]));
                if (diff > worst) worst = diff;
                // The worst difference is tracked even within the tolerance, while bad counts what
                // exceeds it. With tolerance 1, differences of 1 and then 3 give worst 3 and bad
                // 1, and the position kept is that of the 3.
                if (diff > tolerance && bad++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
    }
    // One message for the whole picture; a check per byte could print 96 * 64 * 3 = 18432 of them.
    EXPECT_EQ(bad, 0) << "worst channel difference " << worst << ", first at " << firstX << "," << firstY;
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlCompareTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace velmora
