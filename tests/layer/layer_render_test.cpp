// The software image layer: placement, transforms, clip, mask, colour key,
// opacity, and hit tests.
#include <gtest/gtest.h>

#include <cstring>

#include "layer/layer.h"
#include "layer/layer_test_util.h"

namespace velmora {
namespace {

using test::CTarget;
using test::MakeLayer;
using test::MakeSurface;
using test::Pattern;
using test::Solid;

// All 32 bits are compared, so the opaque copy has to leave 0xFF in the target's alpha byte too.
// The 4 x 3 picture at (5, 2) fills columns 5 to 8 and rows 2 to 4: target (5, 2) is Pattern(0, 0)
// = 0xFF0B0703, while (9, 2) is still background.
TEST(LayerRender, OpaqueLayerIsCopiedPixelExact) {
    CTarget t(12, 8);
    auto l = MakeLayer(t, MakeSurface(4, 3), 5, 2);
    l->Render(CMatrix2D(), 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 5 && x < 9 && y >= 2 && y < 5;
            EXPECT_EQ(t.At(x, y), inside ? Pattern(x - 5, y - 2) : 0xFF000000u) << x << "," << y;
        }
    EXPECT_EQ(l->GetCache(), l->GetSurface()) << "a pure translation draws the surface itself";
}

// With the 4 x 4 picture at (-2, -1), target columns 0 to 1 and rows 0 to 2 show it. The plain
// pass reads source (x + 2, y + 1) and the turned pass (1 - x, 2 - y), so target (0, 0) is
// Pattern(2, 1) in the first and Pattern(1, 2) in the second.
TEST(LayerRender, HalfOffScreenDrawsTheVisiblePart) {
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned);
        CTarget t(6, 6);
        auto l = MakeLayer(t, MakeSurface(4, 4), -2, -1);
        if (turned) {
            // A half turn about the centre goes through the transform path.
            l->SetAnchorX(2);
            l->SetAnchorY(2);
            l->SetRotate(180);
        }
        // The second frame draws again with nothing changed, so whatever the layer kept from the
        // first has to give the same pixels. The fill wipes the first frame, which would otherwise
        // hide a missing draw.
        for (int frame = 0; frame < 2; ++frame) {
            t.screen->Fill(0xFF000000);
            l->Render(CMatrix2D(), 255);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x) {
                    const bool inside = x < 2 && y < 3;
                    const uint32_t want = !inside  ? 0xFF000000u
                                          : turned ? Pattern(1 - x, 2 - y)
                                                   : Pattern(x + 2, y + 1);
                    EXPECT_EQ(t.At(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y << " frame " << frame;
                }
        }
    }
}

// A turned layer cut at the screen edge keeps its cut while the screen keeps
// its size, and is cut anew when drawn into a larger target.
TEST(LayerRender, CutAtTheEdgeFollowsTheTargetSize) {
    CTarget t(6, 6);
    auto l = MakeLayer(t, MakeSurface(4, 4), 4, 4);
    l->SetAnchorX(2);
    l->SetAnchorY(2);
    l->SetRotate(180);
    // The lambda reads the screen through t, so it still works after the screen is replaced. An
    // ASSERT inside it leaves the lambda, not the test.
    auto check = [&](int size, const char* what) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
                const uint32_t want = inside ? Pattern(7 - x, 7 - y) : 0xFF000000u;
                ASSERT_EQ(t.At(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y << " " << what;
            }
    };
    for (int frame = 0; frame < 2; ++frame) {
        t.screen->Fill(0xFF000000);
        l->Render(CMatrix2D(), 255);
        check(6, "small screen");
    }
    // The layer draws through the renderer it got when it was made, so a new target set there
    // reaches it without any call on the layer. Pixel (7, 7) now exists and is Pattern(0, 0), a
    // part that the 6 x 6 screen cut off; a cut kept from before would leave it black.
    t.screen = std::make_shared<CSurface>();
    t.screen->Init(10, 10, PIXEL_BITS_32, SURFACE_RENDER_TARGET);
    t.screen->Fill(0xFF000000);
    t.renderer->SetRenderTarget(t.screen);
    l->Render(CMatrix2D(), 255);
    check(10, "large screen");
}

TEST(LayerRender, MirrorKeepsEveryColumn) {
    CTarget t(4, 2);
    auto l = MakeLayer(t, MakeSurface(4, 2));
    // An anchor at half the width makes the mirrored picture land on its own columns: source
    // column 0 goes to 3 and column 3 to 0.
    l->SetAnchorX(2);
    l->SetReverseX(true);
    l->Render(CMatrix2D(), 255);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(t.At(x, y) & 0xFFFFFF, Pattern(3 - x, y) & 0xFFFFFF) << x;
}

TEST(LayerRender, QuarterTurn) {
    CTarget t(8, 8);
    auto l = MakeLayer(t, MakeSurface(3, 2), 5, 1);
    // With no anchor set the turn is about the layer position (5, 1). The 3 x 2 picture becomes 2
    // wide and 3 high and covers columns 3 to 4, rows 1 to 3: source (0, 0) lands on (4, 1) and
    // (2, 1) on (3, 3).
    l->SetRotate(90);  // (i, j) -> (x - j - 1, y + i)
    l->Render(CMatrix2D(), 255);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(t.At(5 - j - 1, 1 + i) & 0xFFFFFF, Pattern(i, j) & 0xFFFFFF) << i << "," << j;
    // Columns 5 and 2 are the neighbours of the covered columns, so a picture shifted or widened
    // by one pixel shows up here.
    EXPECT_EQ(t.At(5, 1), 0xFF000000u);
    EXPECT_EQ(t.At(2, 1), 0xFF000000u);
}

// Around a turned image the cache rectangle holds pixels that the image does
// not cover; whatever the format and mode, they must leave the target alone.
TEST(LayerRender, TurnedLayerLeavesUncoveredPixels) {
    struct SCase {
        PIXEL_BITS bits;
        int mode;
        int alpha;
    };
    const SCase cases[] = {
        {PIXEL_BITS_24, LAYER_MODE_NORMAL, 255},    {PIXEL_BITS_24, LAYER_MODE_NORMAL, 128},
        {PIXEL_BITS_24, LAYER_MODE_MULTIPLY, 255},  {PIXEL_BITS_24, LAYER_MODE_COLOR_KEY, 255},
        {PIXEL_BITS_32, LAYER_MODE_COLOR_KEY, 255}, {PIXEL_BITS_32, LAYER_MODE_NORMAL, 255},
    };
    // The two colours are far apart in each channel, so an image pixel still differs from the
    // background after half opacity or a multiply.
    const uint32_t background = 0xFF80C0A0, image = 0xFF204060;
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bits " << c.bits << " mode " << c.mode << " alpha " << c.alpha);
        CTarget t(40, 40, background);
        auto s = Solid(16, 10, image, c.bits);
        auto l = MakeLayer(t, s, 12, 15);
        l->SetAnchorX(8);
        l->SetAnchorY(5);
        l->SetRotate(30);
        l->SetAlpha(c.alpha);
        l->SetLayerMode(c.mode);
        // The key equals neither the image nor the background colour, so in the colour key cases
        // no image pixel drops out and the inside check holds there too.
        l->SetColorKey(0x123456);
        l->Render(CMatrix2D(), 255);
        int outside = 0, inside = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                float u, v;
                // The centre of the target pixel is mapped back into the image, which spans 0 to
                // 16 in u and 0 to 10 in v. With the margin of one, u = 17.5 counts as outside and
                // u = 8, v = 5 as inside; the band between is not judged.
                l->GetInverseWorldMatrix().TransformPoint(float(x) + 0.5f, float(y) + 0.5f, u, v);
                // A pixel's width away from the edges, so that sampling
                // rules at the border do not matter.
                if (u < -1 || v < -1 || u > 17 || v > 11) {
                    ++outside;
                    ASSERT_EQ(t.At(x, y), background) << x << "," << y;
                } else if (u > 1 && v > 1 && u < 15 && v < 9) {
                    ++inside;
                    ASSERT_NE(t.At(x, y) & 0xFFFFFF, background & 0xFFFFFF) << x << "," << y;
                }
            }
        // Both groups must have occurred, or a wrong matrix could put every pixel into the
        // unjudged band and the loop would pass without checking anything.
        ASSERT_GT(outside, 0);
        ASSERT_GT(inside, 0);
        // The corners of the cache rectangle are not covered.
        const CRect& b = l->GetBounds();
        EXPECT_EQ(t.At(b.GetLeft(), b.GetTop()), background);
        EXPECT_EQ(t.At(b.GetRight(), b.GetBottom()), background);
    }
}

TEST(LayerRender, ScaleCoversTheScaledArea) {
    CTarget t(10, 10);
    auto s = Solid(3, 3, 0xFF204060);
    auto l = MakeLayer(t, s, 1, 1);
    // Scales are fixed point with 0x10000 as 1, so 0x20000 doubles the size and 3 x 3 at (1, 1)
    // covers columns and rows 1 to 6. The checks take 2 to 5 with a small tolerance and the area
    // beyond exactly; the ring at 1 and 6 is left out, as sampling can mix in the background
    // there.
    l->SetXScale(0x20000);
    l->SetYScale(0x20000);
    l->Render(CMatrix2D(), 255);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint32_t p = t.At(x, y);
            if (x >= 2 && x <= 5 && y >= 2 && y <= 5) {
                EXPECT_NEAR(int(p >> 16 & 255), 0x20, 2) << x << "," << y;
                EXPECT_NEAR(int(p & 255), 0x60, 2);
            }
            if (x == 0 || y == 0 || x > 6 || y > 6) {
                EXPECT_EQ(p, 0xFF000000u) << x << "," << y;
            }
        }
}

TEST(LayerRender, ClipSelectsTheSourceRectangle) {
    CTarget t(6, 4);
    auto l = MakeLayer(t, MakeSurface(5, 4), 1, 1);
    // The clipped part is drawn at the layer position and is not moved by the clip's origin:
    // target (1, 1) shows Pattern(2, 1). The width becomes that of the clip, 2 instead of 5.
    l->SetClip(CRect::FromSize(2, 1, 2, 2));
    EXPECT_EQ(l->GetWidth(), 2);
    l->Render(CMatrix2D(), 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            const uint32_t want = inside ? Pattern(x - 1 + 2, y - 1 + 1) : 0xFF000000u;
            EXPECT_EQ(t.At(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
        }
    // A clip reaching past the surface reads nothing beyond it.
    l->SetClip(CRect::FromSize(3, 2, 50, 50));
    l->Render(CMatrix2D(), 255);
}

TEST(LayerRender, MaskScalesAlpha) {
    CTarget t(4, 1, 0xFF000000);
    auto s = Solid(4, 1, 0xFFFFFFFF, PIXEL_BITS_32);
    auto mask = std::make_shared<CSurface>();
    mask->Init(4, 1, PIXEL_BITS_8, 0);
    const uint8_t m[4] = {0, 64, 128, 255};
    std::memcpy(mask->GetLine(0), m, 4);
    auto l = MakeLayer(t, s);
    l->SetMask(mask);
    ASSERT_EQ(l->GetMask(), mask);
    l->Render(CMatrix2D(), 255);
    for (int x = 0; x < 4; ++x) {
        // The + 1 lets mask 255 keep the full alpha (255 * 256 >> 8 = 255), while mask 0 still
        // gives 0. The blend on the next line has no such step, so over black the masks 64, 128
        // and 255 give 63, 127 and 254.
        const int sa = (255 * (m[x] + 1)) >> 8;
        const int v = 0 + (((255 - 0) * sa) >> 8);
        EXPECT_EQ(t.At(x, 0), 0xFF000000u | uint32_t(v * 0x010101)) << x;
    }
    // Wrong size or format: ignored; null removes.
    auto small = std::make_shared<CSurface>();
    small->Init(3, 1, PIXEL_BITS_8, 0);
    // This mask is one column narrower than the picture. A refused mask does not clear the one in
    // force, which is why the earlier pointer is expected back.
    l->SetMask(small);
    EXPECT_EQ(l->GetMask(), mask);
    auto colour = std::make_shared<CSurface>();
    colour->Init(4, 1, PIXEL_BITS_32, 0);
    l->SetMask(colour);
    EXPECT_EQ(l->GetMask(), mask);
    l->SetMask(nullptr);
    EXPECT_EQ(l->GetMask(), nullptr);
}

TEST(LayerRender, ColourKeyOpacityAndFormats) {
    CTarget t(4, 1, 0xFF101010);
    auto s = Solid(4, 1, 0xFF804020);
    // The stored pixel has 0xFF in its top byte and the key has 0 there, so the match has to go by
    // the colour bits alone.
    test::SetPixel(*s, 1, 0, 0xFF00FF00);
    auto l = MakeLayer(t, s);
    l->SetLayerMode(LAYER_MODE_COLOR_KEY);
    l->SetColorKey(0x00FF00);
    l->Render(CMatrix2D(), 255);
    EXPECT_EQ(t.At(0, 0), 0xFF804020u);
    EXPECT_EQ(t.At(1, 0), 0xFF101010u) << "key colour leaves the target";

    // The same surface is drawn without key mode onto black, so only the scaled source colour is
    // left: 0x80, 0x40 and 0x20 at opacity 128 give 0xFF402010.
    CTarget t2(4, 1, 0xFF000000);
    auto half = MakeLayer(t2, s);
    half->SetAlpha(128);
    half->Render(CMatrix2D(), 255);
    EXPECT_EQ(t2.At(0, 0),
              0xFF000000u | uint32_t((0x80 * 128 >> 8) << 16 | (0x40 * 128 >> 8) << 8 | (0x20 * 128 >> 8)));

    CTarget t3(4, 1, 0xFF000000);
    auto grey = Solid(4, 1, 0xFF, PIXEL_BITS_8);
    auto g = MakeLayer(t3, grey);
    g->Render(CMatrix2D(), 255);
    g->SetLayerMode(LAYER_MODE_COLOR_KEY);
    g->Render(CMatrix2D(), 255);
    EXPECT_EQ(t3.At(0, 0), 0xFF000000u) << "one-byte surfaces have no colour to draw";
}

TEST(LayerHitTest, ThresholdAndTransform) {
    CTarget t(20, 20);
    auto s = Solid(4, 2, 0xFF0000FF, PIXEL_BITS_32);
    test::SetPixel(*s, 3, 1, 0x000000FF);
    auto l = MakeLayer(t, s, 10, 5);
    l->Render(CMatrix2D(), 255);
    EXPECT_TRUE(l->HitTestAt(10, 5));
    EXPECT_TRUE(l->HitTestAt(13, 6)) << "threshold 0: transparent pixels hit";
    EXPECT_FALSE(l->HitTestAt(14, 6));
    EXPECT_FALSE(l->HitTestAt(9, 5));
    // A pixel hits when its alpha reaches the threshold: alpha 0 passes at 0 and fails at 1. The
    // later 256 lies above the highest alpha, 255, so even opaque pixels miss.
    l->SetClickableThreshold(1);
    EXPECT_FALSE(l->HitTestAt(13, 6));
    EXPECT_TRUE(l->HitTestAt(12, 6));
    l->SetClickableThreshold(256);
    EXPECT_FALSE(l->HitTestAt(12, 6));

    // Under a quarter turn the hit area turns too.
    l->SetClickableThreshold(1);
    // Source (i, j) now lies at (10 - j - 1, 5 + i): (0, 0) at (9, 5), (3, 0) at (9, 8) and the
    // transparent (3, 1) at (8, 8). The old corner (10, 5) is outside.
    l->SetRotate(90);
    l->Render(CMatrix2D(), 255);
    EXPECT_TRUE(l->HitTestAt(9, 5));
    EXPECT_FALSE(l->HitTestAt(8, 8)) << "(3, 1) is transparent";
    EXPECT_TRUE(l->HitTestAt(9, 8));
    EXPECT_FALSE(l->HitTestAt(10, 5));

    // The clip offsets the pixel that is read.
    l->SetRotate(0);
    // Screen (10, 5) now reads surface pixel (2, 1) and (11, 5) reads the transparent (3, 1).
    // Without the offset (11, 5) would read the opaque (1, 0) and hit.
    l->SetClip(CRect::FromSize(2, 1, 2, 1));
    l->Render(CMatrix2D(), 255);
    EXPECT_TRUE(l->HitTestAt(10, 5));
    EXPECT_FALSE(l->HitTestAt(11, 5));
    EXPECT_FALSE(l->HitTestAt(10, 6));
}

TEST(LayerOutline, QuadrilateralInScreenSpace) {
    CTarget t(20, 20);
    auto l = MakeLayer(t, MakeSurface(4, 2), 3, 4);
    CPolygonList list;
    l->CollectOutline(CMatrix2D(), list, false);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].size(), 5u);
    // Point 2 is the corner opposite the layer position, 3 + 4 and 4 + 2. It lies on the outer
    // edge, one past the last pixel (6, 5).
    EXPECT_FLOAT_EQ(list[0][2].x, 7);
    EXPECT_FLOAT_EQ(list[0][2].y, 6);
    EXPECT_TRUE(PolygonContains(list[0], 5, 5));
    // A layer without a surface adds no polygon, and the list passed in is not cleared, so the
    // first outline is still counted.
    CLayer empty(t.renderer);
    empty.CollectOutline(CMatrix2D(), list, false);
    EXPECT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace velmora
