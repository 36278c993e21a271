/*
 * Drives the OpenGL renderer directly with SGlLayerDraw records, without layer objects, and checks
 * chosen pixels of what comes back. The drawing tests share one pattern: start a frame, clear,
 * draw, end the frame, capture the screen and read pixels from the capture. Their fixture borrows
 * the renderer shared by the whole program, so a test that changes its state, such as the render
 * target, has to put it back. The tests about a refused start make renderers of their own.
 */
#include "graphics/gl/gl_renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "gl_test_support.h"
#include "graphics/gl/gl_surface.h"

namespace velmora {
namespace {

class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        m_renderer = test::SharedGlRenderer(&reason);
        if (!m_renderer) GTEST_SKIP() << "no OpenGL 3.3 core context: " << reason;
    }
    std::shared_ptr<CGlRenderer> m_renderer;
};

TEST_F(GlRendererTest, OpaqueLayerOverwritesScreen) {
    auto surface = CGlSurfaceFactory(m_renderer).CreateSurface();
    ASSERT_FALSE(surface->Init(4, 3, PIXEL_BITS_24, 0));
    surface->Fill(0xFF112233);
    m_renderer->RenderStart();
    m_renderer->ClearScreen();
    SGlLayerDraw draw;
    draw.surface = surface.get();
    draw.world.Translate(5, 6);
    m_renderer->DrawLayer(draw);
    m_renderer->RenderEnd();
    CSurface shot;
    m_renderer->Capture(shot);
    ASSERT_EQ(shot.GetWidth(), test::kGlScreenWidth);
    // The 4 x 3 image moved to (5, 6) covers x 5 to 8 and y 6 to 8. The first two points are its
    // opposite corners; the other three lie one pixel outside and must still hold the cleared
    // value 0.
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(5, 6))), 0xFF112233u);
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(8, 8))), 0xFF112233u);
    EXPECT_EQ(shot.GetPixel(CPoint(9, 8)), 0);
    EXPECT_EQ(shot.GetPixel(CPoint(4, 6)), 0);
    EXPECT_EQ(shot.GetPixel(CPoint(5, 9)), 0);
}

TEST(GlRendererStartTest, FailsWithoutAWindowToDrawInto) {
    CGlRenderer renderer;
    CHeadlessWindow window(64, 48);
    // True means failure. This renderer is made without the hiddenWindow option the shared one
    // uses, so the headless window gives it nothing to draw into.
    EXPECT_TRUE(renderer.Init(&window));
    EXPECT_FALSE(renderer.GetLastError().empty());
    EXPECT_TRUE(renderer.Init(nullptr));
    // Everything else stays harmless.
    renderer.RenderStart();
    renderer.ClearScreen();
    renderer.RenderEnd();
    CSurface shot;
    renderer.Capture(shot);
    // With no picture to hand over, Capture leaves the surface without a size.
    EXPECT_EQ(shot.GetWidth(), 0);
}

TEST_F(GlRendererTest, RenderTargetFillDrawAndReadBack) {
    CGlSurfaceFactory factory(m_renderer);
    auto target = factory.CreateSurface();
    ASSERT_FALSE(target->Init(8, 6, PIXEL_BITS_24, SURFACE_RENDER_TARGET));
    auto image = factory.CreateSurface();
    ASSERT_FALSE(image->Init(2, 2, PIXEL_BITS_32, 0));
    // Red at alpha 128, so the blend result differs from both the image and the black target.
    image->Fill(0x80FF0000);

    m_renderer->RenderStart();
    target->Lock();
    target->Fill(0xFF000000);
    target->Unlock();
    // Filling a render target leaves it as the target, as a device clear does.
    EXPECT_EQ(m_renderer->GetRenderTarget(), target);
    SGlLayerDraw draw;
    draw.surface = image.get();
    draw.world.Translate(3, 2);
    m_renderer->DrawLayer(draw);
    // Back to the screen, since the fill made the surface the target and the renderer outlives
    // this test.
    m_renderer->SetRenderTarget(nullptr);
    m_renderer->RenderEnd();

    target->Lock();
    EXPECT_EQ(uint32_t(target->GetPixel(CPoint(0, 0))), 0xFF000000u);
    // d + (s - d) * 128 >> 8 on the red byte.
    EXPECT_EQ(uint32_t(target->GetPixel(CPoint(3, 2))), 0xFF7F0000u);
    // The 2 x 2 image at (3, 2) ends at (4, 3), so (5, 3) is untouched. Red works out as 0 + (255
    // * 128 >> 8) = 127, which is 0x7F.
    EXPECT_EQ(uint32_t(target->GetPixel(CPoint(4, 3))), 0xFF7F0000u);
    EXPECT_EQ(uint32_t(target->GetPixel(CPoint(5, 3))), 0xFF000000u);
    target->Unlock();

    // Writing the memory rows reaches the texture again.
    target->Lock();
    // Goes past Fill and writes the row directly, so Update has to follow before the unlock for
    // the change to count.
    reinterpret_cast<uint32_t*>(target->GetLine(0))[0] = 0xFF00FF00;
    target->Update();
    target->Unlock();
    m_renderer->RenderStart();
    m_renderer->ClearScreen();
    draw.surface = target.get();
    draw.world = CMatrix2D();
    m_renderer->DrawLayer(draw);
    m_renderer->RenderEnd();
    CSurface shot;
    m_renderer->Capture(shot);
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(0, 0))) & 0xFFFFFF, 0x00FF00u);
    // The pixel blended earlier must survive the row upload, so the memory rows have to hold the
    // drawn picture and not just the new pixel.
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(3, 2))) & 0xFFFFFF, 0x7F0000u);
}

TEST_F(GlRendererTest, MemorySurfacesAreDrawnToo) {
    CSurface image;
    ASSERT_FALSE(image.Init(3, 3, PIXEL_BITS_24, 0));
    image.Fill(0xFF0000FF);
    m_renderer->RenderStart();
    m_renderer->ClearScreen();
    SGlLayerDraw draw;
    draw.surface = &image;
    draw.mode = LAYER_MODE_ADD;
    m_renderer->DrawLayer(draw);
    // The second copy covers x 1 to 3, so x = 0 is drawn once, x = 1 twice and x = 3 once. Twice
    // 255 must stop at 255 and not wrap or spill into another channel.
    draw.world.Translate(1, 0);
    m_renderer->DrawLayer(draw);
    m_renderer->RenderEnd();
    CSurface shot;
    m_renderer->Capture(shot);
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(0, 0))) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(1, 0))) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(3, 0))) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shot.GetPixel(CPoint(4, 0)) & 0xFFFFFF, 0);
}

// Corners far past the int range still bound the draw: the image covers
// the screen instead of vanishing through an overflowed edge.
TEST_F(GlRendererTest, HugeScaleCoversTheScreen) {
    CSurface image;
    ASSERT_FALSE(image.Init(2, 2, PIXEL_BITS_24, 0));
    image.Fill(0xFF00FF00);
    m_renderer->RenderStart();
    m_renderer->ClearScreen();
    SGlLayerDraw draw;
    draw.surface = &image;
    // Powers of two keep the inverse exact: every screen pixel then reads
    // the first image pixel with no bilinear share of its neighbours.
    draw.world = CMatrix2D(0x1p33f, 0, -0x1p32f, 0, 0x1p33f, -0x1p32f);
    // Each image pixel is 2^33 wide and the image starts at -2^32. Screen x = 0 therefore maps to
    // 2^32 / 2^33 = 0.5, the centre of the first image pixel, and x = 95 is practically the same
    // spot.
    m_renderer->DrawLayer(draw);
    m_renderer->RenderEnd();
    CSurface shot;
    m_renderer->Capture(shot);
    for (const CPoint& p : {CPoint(0, 0), CPoint(test::kGlScreenWidth - 1, test::kGlScreenHeight - 1),
                            CPoint(test::kGlScreenWidth / 2, test::kGlScreenHeight / 2)})
        EXPECT_EQ(uint32_t(shot.GetPixel(p)) & 0xFFFFFF, 0x00FF00u) << p.GetX() << "," << p.GetY();
}

TEST_F(GlRendererTest, ModesOutsideTheTableAndGreySurfacesDrawNothing) {
    CGlSurfaceFactory factory(m_renderer);
    auto colour = factory.CreateSurface();
    ASSERT_FALSE(colour->Init(2, 2, PIXEL_BITS_24, 0));
    colour->Fill(0xFFFFFFFF);
    auto grey = factory.CreateSurface();
    ASSERT_FALSE(grey->Init(2, 2, PIXEL_BITS_8, 0));
    grey->Fill(0xFF);
    m_renderer->RenderStart();
    m_renderer->ClearScreen();
    SGlLayerDraw draw;
    draw.surface = colour.get();
    // Both draws cover (0, 0) in white on a black screen, so one check at the end catches either
    // of them.
    draw.mode = 5;
    m_renderer->DrawLayer(draw);
    draw.surface = grey.get();
    draw.mode = LAYER_MODE_NORMAL;
    m_renderer->DrawLayer(draw);
    m_renderer->RenderEnd();
    CSurface shot;
    m_renderer->Capture(shot);
    EXPECT_EQ(shot.GetPixel(CPoint(0, 0)), 0);
}

TEST_F(GlRendererTest, ProcessorRasterizerCountsAsNoOpenGlUnlessAllowed) {
    const std::string name = reinterpret_cast<const char*>(m_renderer->Api().GetString(GL_RENDERER));
    const bool onProcessor = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    // Differs from the shared renderer in not setting allowSoftwareRasterizer, which is what makes
    // it refuse Mesa's processor drivers.
    CGlRenderer strict(CGlRenderer::SOptions{.hiddenWindow = true});
    CHeadlessWindow window(32, 32);
    // Init returns true on failure, so it must equal onProcessor: refused on a software driver,
    // accepted on a real one.
    EXPECT_EQ(strict.Init(&window), onProcessor) << name;
    if (onProcessor) {
        EXPECT_NE(strict.GetLastError().find("processor"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmora
