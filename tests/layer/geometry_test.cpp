// Matrices, rectangles, polygons and the display-object properties.
#include <gtest/gtest.h>

#include <cmath>

#include "layer/display_object.h"
#include "layer/velmora_layer.h"

namespace velmora {
namespace {

TEST(Matrix2D, OperationsAndSnapping) {
    CMatrix2D m;
    EXPECT_FALSE(m.HasLinearPart());
    m.Rotate(3.1415927f / 2);
    // The cosine of a float near pi/2 is about -4e-8, not 0. Without snapping, such noise would
    // survive the turn back, and HasLinearPart would stay true for a matrix that merely
    // translates.
    EXPECT_EQ(m.A(), 0.0f) << "cos(pi/2) noise snaps to 0";
    EXPECT_EQ(m.D(), 0.0f);
    float x, y;
    m.TransformPoint(1, 0, x, y);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 1) << "positive angles turn clockwise on a y-down screen";
    m.Rotate(-3.1415927f / 2);
    EXPECT_FALSE(m.HasLinearPart()) << "back to a pure translation";

    CMatrix2D t;
    t.Translate(10, 20);
    t.Scale(2, 3);
    t.Translate(1, 1);  // applied to points first
    // The last call acts on the point first: (0, 0) moves to (1, 1), scales to (2, 3), then moves
    // to (12, 23). The opposite order would give (21, 61).
    t.TransformPoint(0, 0, x, y);
    EXPECT_FLOAT_EQ(x, 12);
    EXPECT_FLOAT_EQ(y, 23);
    CMatrix2D inv = t;
    inv.Invert();
    inv.TransformPoint(12, 23, x, y);
    EXPECT_NEAR(x, 0, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);

    // The third and sixth arguments are the translation, the other four the linear part. That part
    // is all zero here, so there is no inverse, and Invert must leave the matrix unchanged.
    CMatrix2D singular(0, 0, 5, 0, 0, 6);
    CMatrix2D copy = singular;
    singular.Invert();
    EXPECT_TRUE(singular == copy);
    EXPECT_TRUE(CMatrix2D(1, 0, 5, 0, 1, 6).SameLinearPart(CMatrix2D()));
    EXPECT_FALSE(CMatrix2D(1, 0, 5, 0, 1, 6) == CMatrix2D());
}

TEST(Rect, BothFormsStayInStep) {
    CRect r = CRect::FromSize(10, 20, 5, 4);
    // Right and bottom are the last pixels inside: 10 + 5 - 1 = 14 and 20 + 4 - 1 = 23.
    EXPECT_EQ(r.GetRight(), 14);
    EXPECT_EQ(r.GetBottom(), 23);
    // MoveLeft keeps the width of 5, so the right edge follows to 4. SetLeftKeepRight(2) then
    // holds that edge and shrinks the width to 4 - 2 + 1 = 3.
    r.MoveLeft(0);
    EXPECT_EQ(r.GetRight(), 4);
    r.SetLeftKeepRight(2);
    EXPECT_EQ(r.GetWidth(), 3);
    r.SetBottomKeepTop(30);
    EXPECT_EQ(r.GetHeight(), 11);
    r.SetWidth(1);
    EXPECT_EQ(r.GetRight(), 2);
    EXPECT_TRUE(CRect::FromEdges(1, 2, 3, 4) == CRect::FromSize(1, 2, 3, 3));
    CRect empty;
    // An empty rectangle still reports a right edge of 0, so emptiness has to be asked for with
    // IsEmpty, not read from the edges.
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetRight(), 0);
}

TEST(Polygon, ContainsAndArea) {
    // The outline is closed by repeating its first point at the end.
    CPolygon square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_TRUE(PolygonContains(square, 5, 5));
    EXPECT_TRUE(PolygonContains(square, 10, 5)) << "edges are inside";
    EXPECT_FALSE(PolygonContains(square, 10.5f, 5));
    EXPECT_FLOAT_EQ(PolygonArea(square), 100);
    CPolygon diamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}};
    // The diamond's edge there runs along x + y = 5, and 1 + 1 = 2 lies outside it. The square
    // does contain the point, and one polygon of the list is enough.
    EXPECT_FALSE(PolygonContains(diamond, 1, 1));
    EXPECT_TRUE(PolygonsContain({diamond, square}, 1, 1));
}

TEST(DisplayObject, SettersAndChangeFlags) {
    CDisplayObject o;
    EXPECT_EQ(o.GetChangeFlags(), 3);
    o.Render(CMatrix2D(), 255);  // a bare object: clears content, matrix
    EXPECT_EQ(o.GetChangeFlags(), 0);
    // Flag 1 asks for a new matrix, 2 for new content, and 4 comes from a layer mode change.
    // Setting the value an object already has raises nothing: x 0, mode 1, or a rotation of 360,
    // which reduces to 0.
    struct Case {
        void (*set)(CDisplayObject&);
        int flags;
    } cases[] = {
        {[](CDisplayObject& d) { d.SetX(1); }, 1},
        {[](CDisplayObject& d) { d.SetAnchorY(1); }, 1},
        {[](CDisplayObject& d) { d.SetXScale(1); }, 3},
        {[](CDisplayObject& d) { d.SetRotate(5); }, 3},
        {[](CDisplayObject& d) { d.SetReverseY(true); }, 3},
        {[](CDisplayObject& d) { d.SetClip(CRect::FromSize(0, 0, 1, 1)); }, 2},
        {[](CDisplayObject& d) { d.SetLayerMode(3); }, 4},
        {[](CDisplayObject& d) { d.SetLayerMode(1); }, 0},
        {[](CDisplayObject& d) { d.SetAlpha(3); }, 0},
        {[](CDisplayObject& d) { d.SetVisible(false); }, 0},
        {[](CDisplayObject& d) { d.SetX(0); }, 0},
        {[](CDisplayObject& d) { d.SetRotate(360); }, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        CDisplayObject d;
        // A new object starts with flags 3, which would hide what the setter adds, so a render
        // clears them first.
        d.Render(CMatrix2D(), 255);
        cases[i].set(d);
        EXPECT_EQ(d.GetChangeFlags(), cases[i].flags) << "case " << i;
    }
    o.SetRotate(370);
    EXPECT_EQ(o.GetRotate(), 10);
    o.SetRotate(-30);
    EXPECT_EQ(o.GetRotate(), -30);
    EXPECT_EQ(PercentToScale(150), 98304);
    // 33 * 65536 / 100 = 21626.88, and the fraction is cut off, not rounded.
    EXPECT_EQ(PercentToScale(33), 21626);
    EXPECT_EQ(PercentToScale(100), 0x10000);
}

// Records what the passes hand to the object.
class CProbe : public CDisplayObject {
public:
    int inputs = 0, renders = 0, lastChanges = -1;
    float lastAlpha = -1;
    void OnInput(const CMatrix2D&, float alpha, int) override {
        ++inputs;
        lastAlpha = alpha;
    }
    void OnRender(const CMatrix2D&, float alpha, int changes) override {
        ++renders;
        lastAlpha = alpha;
        lastChanges = changes;
    }
};

TEST(DisplayObject, DrawRules) {
    CProbe p;
    p.SetAlpha(0);
    p.ProcessInput(CMatrix2D(), 255);
    p.Render(CMatrix2D(), 255);
    EXPECT_EQ(p.inputs, 1) << "a transparent visible object still takes input";
    EXPECT_EQ(p.renders, 0);
    p.SetAlpha(128);
    p.Render(CMatrix2D(), 128);
    EXPECT_EQ(p.renders, 1);
    // The object's own alpha multiplies the parent's: 128 * 128 / 255 is about 64.25, handed on as
    // a float without rounding.
    EXPECT_FLOAT_EQ(p.lastAlpha, 128.0f * 128 / 255);

    p.SetVisible(false);
    p.ProcessInput(CMatrix2D(), 255);
    EXPECT_EQ(p.inputs, 1);
    p.SetVisible(true);
    p.SetXScale(0);
    p.ProcessInput(CMatrix2D(), 255);
    p.Render(CMatrix2D(), 255);
    EXPECT_EQ(p.inputs, 1) << "zero scale: no input";
    EXPECT_EQ(p.renders, 1);
    p.SetXScale(0x10000);
    p.Render(CMatrix2D(), 255);
    EXPECT_EQ(p.lastChanges & 2, 2);
    // A parent that only moves recomputes the matrix, not the content.
    p.Render(CMatrix2D(1, 0, 5, 0, 1, 5), 255);
    EXPECT_EQ(p.lastChanges & 2, 0);
    // A parent that turns rebuilds the content, even when the input pass saw
    // it first.
    CMatrix2D turned;
    turned.Rotate(0.5f);
    // The input pass meets the new matrix first. If it kept the change to itself, the render pass
    // would find nothing new and show stale content, so the flag stays pending until Render uses
    // it up.
    p.ProcessInput(turned, 255);
    p.Render(turned, 255);
    EXPECT_EQ(p.lastChanges & 2, 2);
    EXPECT_EQ(p.GetPendingChanges(), 0);
}

TEST(DisplayObject, TransformOrder) {
    CDisplayObject o;
    o.SetX(100);
    o.SetY(50);
    o.SetAnchorX(10);
    o.SetAnchorY(0);
    o.SetXScale(0x20000);
    o.SetReverseX(true);
    CMatrix2D m;
    o.ApplyTransform(m);
    float x, y;
    m.TransformPoint(10, 0, x, y);  // the anchor stays put
    // The anchor at 10 plus the position of 100 gives 110. A point one unit to its right is
    // doubled and mirrored to -2, hence 108 below.
    EXPECT_FLOAT_EQ(x, 110);
    m.TransformPoint(11, 0, x, y);  // mirrored and doubled about it
    EXPECT_FLOAT_EQ(x, 108);
}

}  // namespace
}  // namespace velmora
