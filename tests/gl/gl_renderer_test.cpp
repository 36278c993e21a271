/*
 * Draws one opaque 4 x 3 surface at (5, 6) through the OpenGL renderer, captures the screen and
 * checks pixels on both sides of the surface's edges. Without an OpenGL 3.3 core context the test
 * is skipped, not failed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graphics/gl/gl_renderer.h"
#include "graphics/gl/gl_surface.h"
#include "graphics/soft/compositor.h"
#include "gl_test_support.h"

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
    // The surface covers x 5-8 and y 6-8, so these are its first and last pixels; the three after
    // them lie just right, left and below.
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(5, 6))), 0xFF112233u);
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(8, 8))), 0xFF112233u);
    EXPECT_EQ(shot.GetPixel(CPoint(9, 8)), 0);
    EXPECT_EQ(shot.GetPixel(CPoint(4, 6)), 0);
    EXPECT_EQ(shot.GetPixel(CPoint(5, 9)), 0);
}

}  // namespace
}  // namespace velmora
