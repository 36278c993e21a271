// The renderer front, the software renderer and the null renderer.
#include <gtest/gtest.h>

#include "graphics/png_loader.h"
#include "graphics/soft/soft_renderer.h"
#include "graphics/test_memory_file.h"
#include "support/log_capture.h"

namespace velmora {
namespace {

// Checks the renderer front, the software and null renderers and the surface formats, using small
// stubs in place of real devices. Init and AddRenderer return true on failure, so EXPECT_FALSE
// marks a success. The stubs are a renderer that refuses to start, a layer factory and a window
// whose presenter records what it is handed. Each test builds its own objects, so no state passes
// between them.
class CFailingRenderer : public CNullRenderer {
public:
    // True means failure, so the front has to pass over this renderer and try the next in its
    // list.
    bool Init(IRenderWindow*) override { return true; }
};

class CLayerFactoryStub : public ILayerFactory {
public:
    // Null is enough here: the front test compares factory pointers and asks for no layer.
    std::shared_ptr<ILayer> CreateLayer() override { return nullptr; }
};

class CPresenter : public IFramePresenter {
public:
    int frames = 0;
    uint32_t first = 0;
    int width = 0, pitch = 0;
    // Keeps the first pixel by value, so the test can check it after the frame without holding on
    // to the pixel buffer. It reads pixels[0] unconditionally, so a frame needs at least one
    // pixel.
    void Present(const uint32_t* pixels, int w, int h, int p) override {
        ++frames;
        first = pixels[0];
        width = w;
        pitch = p;
    }
};

class CWindow : public CHeadlessWindow {
public:
    CPresenter presenter;
    // The size sets the numbers used below: 8 pixels of 4 bytes make a pitch of 32, and (7, 5) is
    // the last pixel.
    CWindow() : CHeadlessWindow(8, 6) {}
    // The window keeps ownership, so the pointer is good for as long as the window lives.
    IFramePresenter* GetFramePresenter() override { return &presenter; }
};

TEST(GraphicRenderer, FirstRendererThatStartsIsActive) {
    CGraphicRenderer front;
    EXPECT_EQ(front.GetActiveIndex(), -1);
    EXPECT_EQ(front.GetWidth(), 0);
    EXPECT_EQ(front.GetActiveRenderer(), nullptr);
    EXPECT_EQ(front.GetSurfaceFactory(), nullptr);
    front.RenderStart();  // nothing active: does nothing

    auto failing = std::make_shared<CFailingRenderer>();
    auto soft = std::make_shared<CSoftRenderer>();
    auto layers = std::make_shared<CLayerFactoryStub>();
    auto surfaces = std::make_shared<CSurfaceFactory>();
    EXPECT_TRUE(front.AddRenderer(nullptr, layers, surfaces));
    EXPECT_TRUE(front.AddRenderer(soft, nullptr, surfaces));
    // The two refused calls above took no place in the list, so this renderer gets index 0 and the
    // software one index 1.
    EXPECT_FALSE(
        front.AddRenderer(failing, std::make_shared<CLayerFactoryStub>(), std::make_shared<CSurfaceFactory>()));
    EXPECT_FALSE(front.AddRenderer(soft, layers, surfaces));
    EXPECT_FALSE(front.AddRenderer(soft, layers, surfaces)) << "already listed: accepted unchanged";

    CHeadlessWindow window(32, 20);
    // Index 0 fails to start, so the front settles on index 1 and hands out the factories that
    // were added with it.
    ASSERT_FALSE(front.Init(&window));
    EXPECT_EQ(front.GetActiveIndex(), 1);
    EXPECT_EQ(front.GetActiveRenderer(), soft);
    EXPECT_EQ(front.GetLayerFactory(), layers);
    EXPECT_EQ(front.GetSurfaceFactory(), surfaces);
    EXPECT_EQ(front.GetWidth(), 32);
    EXPECT_EQ(front.GetHeight(), 20);

    // With no renderer left to fall back on, Init of the front fails as well.
    CGraphicRenderer none;
    none.AddRenderer(failing, layers, surfaces);
    EXPECT_TRUE(none.Init(&window));
}

TEST(SoftRenderer, ComposesInMemoryPresentsAndCaptures) {
    CSoftRenderer r;
    // The software renderer needs a window. A failed Init does not spoil the object: the same one
    // starts properly below.
    EXPECT_TRUE(r.Init(nullptr));
    CWindow window;
    ASSERT_FALSE(r.Init(&window));
    auto screen = r.GetRenderTarget();
    ASSERT_EQ(screen, r.GetScreen());
    screen->Fill(0xFF112233);
    r.RenderStart();
    r.RenderEnd();
    EXPECT_EQ(window.presenter.frames, 1);
    EXPECT_EQ(window.presenter.first, 0xFF112233u);
    EXPECT_EQ(window.presenter.pitch, 32);

    CSurface shot;
    r.Capture(shot);
    // The capture has its own format, so the check masks off the top byte and compares the three
    // colour bytes.
    EXPECT_EQ(shot.GetPixelBits(), PIXEL_BITS_24);
    EXPECT_EQ(shot.GetWidth(), 8);
    EXPECT_EQ(uint32_t(shot.GetPixel(CPoint(7, 5))) & 0xFFFFFF, 0x112233u);

    auto offscreen = std::make_shared<CSurface>();
    offscreen->Init(4, 4, PIXEL_BITS_32, SURFACE_RENDER_TARGET);
    r.SetRenderTarget(offscreen);
    EXPECT_EQ(r.GetRenderTarget(), offscreen);
    // Called while the offscreen surface is the target, to show that clearing works on the screen
    // and not on whatever was set last.
    r.ClearScreen();
    EXPECT_EQ(r.GetRenderTarget(), screen) << "clearing makes the screen the target";
    EXPECT_EQ(screen->GetPixel(CPoint(3, 3)), 0);
    r.SetRenderTarget(offscreen);
    // A null target stands for the screen, so callers can go back without keeping a pointer to it.
    r.SetRenderTarget(nullptr);
    EXPECT_EQ(r.GetRenderTarget(), screen);
}

TEST(SoftRenderer, ScreenshotOfAHeadlessFrame) {
    CSoftRenderer r;
    CHeadlessWindow window(6, 4);
    ASSERT_FALSE(r.Init(&window));
    r.GetScreen()->Fill(0x00336699);  // the screen's alpha byte does not matter
    std::vector<uint8_t> png;
    ASSERT_FALSE(CaptureToPng(r, png));
    CSurface back;
    ASSERT_FALSE(test::LoadImageBytes(png, "shot.png", back));
    EXPECT_EQ(back.GetPixelBits(), PIXEL_BITS_24);
    EXPECT_EQ(back.GetWidth(), 6);
    // (5, 3) is the last pixel of the 6 x 4 frame. The screen was filled with alpha 0, yet the
    // picture reads back opaque.
    EXPECT_EQ(uint32_t(back.GetPixel(CPoint(5, 3))), 0xFF336699u);

    CNullRenderer none;  // nothing to capture
    EXPECT_TRUE(CaptureToPng(none, png));
}

TEST(NullRenderer, HoldsATargetOnly) {
    CNullRenderer r;
    // Unlike the software renderer, this one starts without a window.
    EXPECT_FALSE(r.Init(nullptr));
    EXPECT_EQ(r.GetRenderTarget(), nullptr);
    r.ClearScreen();  // no target: nothing
    auto s = std::make_shared<CSurface>();
    s->Init(2, 2, PIXEL_BITS_32, 0);
    s->Fill(0xFFFFFFFF);
    r.SetRenderTarget(s);
    r.ClearScreen();
    EXPECT_EQ(s->GetPixel(CPoint(1, 1)), 0);
}

TEST(Surface, FormatsAndBounds) {
    CSurface s;
    EXPECT_EQ(s.GetPixelBits(), PIXEL_BITS_32);
    EXPECT_EQ(s.GetLine(0), nullptr);
    EXPECT_EQ(s.GetPixel(CPoint(0, 0)), -1);
    s.Fill(1);  // no buffer: nothing
    // 3 is not one of the pixel formats, so Init fails and leaves the surface without a buffer.
    EXPECT_TRUE(s.Init(2, 2, PIXEL_BITS(3), 0));
    EXPECT_EQ(s.GetLine(0), nullptr);
    {
        // The log says why, so that a loader's failure is not read as a
        // missing file.
        test::CLogCapture log;
        // One pixel over the limit on one side is enough to be refused, however small the picture
        // is in bytes.
        EXPECT_TRUE(s.Init(16385, 1, PIXEL_BITS_8, 0));
        EXPECT_TRUE(log.Has(1, "a picture of 16385 x 1 pixels is larger than 16384 a side"));
    }
    ASSERT_FALSE(s.Init(3, 2, PIXEL_BITS_8, SURFACE_RENDER_TARGET));
    EXPECT_EQ(s.GetFlags(), SURFACE_RENDER_TARGET);
    // Rows are not padded: 3 one-byte pixels give a pitch of 3, and 2 rows give 6 bytes.
    EXPECT_EQ(s.GetPitch(), 3);
    EXPECT_EQ(s.GetDataSize(), 6);
    // An 8-bit surface keeps the low byte of the fill value, so 0x1234 is stored as 0x34.
    s.Fill(0x1234);
    EXPECT_EQ(s.GetPixel(CPoint(2, 1)), 0x34);
    ASSERT_FALSE(s.Init(3, 2, PIXEL_BITS_24, 0));
    // PIXEL_BITS_24 still takes 4 bytes a pixel: 3 * 2 * 4 = 24. That is why the top byte 0x80
    // survives the fill below.
    EXPECT_EQ(s.GetDataSize(), 24);
    s.Fill(0x80A0B0C0);
    EXPECT_EQ(uint32_t(s.GetPixel(CPoint(2, 1))), 0x80A0B0C0u);
    // Column 3 is one past the last of a 3-pixel row; reading outside gives -1.
    EXPECT_EQ(s.GetPixel(CPoint(3, 0)), -1);
    s.Clear();
    EXPECT_EQ(s.GetPixel(CPoint(0, 0)), 0);
}

}  // namespace
}  // namespace velmora
