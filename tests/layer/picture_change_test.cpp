// What counts as a change of a display object's picture: properties set to
// new values, new pixels, parts of a composite, copies; and what does not:
// drawing, hit tests, values set again.
#include "layer/picture_change.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "layer/layer_test_util.h"
#include "support/case_name.h"

namespace velmora {
namespace {

using test::CTarget;
using test::ImageNode;
using test::MakeLayer;
using test::Solid;

// The numbers in before and after are indices into the test's array of four parts, so they must
// stay within 0 to 3.
struct SListCase {
    const char* what;
    std::vector<int> before, after;
    bool changed;
};

class DrawnList : public ::testing::TestWithParam<SListCase> {};

// Asks three times. The first ask only sets the list to compare with, the second gives the tested
// answer, and the third repeats the same parts and must be false, which shows that End() keeps the
// new list even when it reports a change.
TEST_P(DrawnList, TellsWhenThePartsDiffer) {
    const SListCase& c = GetParam();
    // Only the addresses matter. All four ints hold 0, so the "replaced" case can be told apart by
    // identity alone.
    int parts[4] = {};
    CDrawnList list;
    auto ask = [&](const std::vector<int>& ids) {
        list.Begin();
        for (int id : ids) list.Add(&parts[id]);
        return list.End();
    };
    ask(c.before);
    EXPECT_EQ(ask(c.after), c.changed) << c.what;
    EXPECT_FALSE(ask(c.after)) << c.what << ": asked again";
}

// "added" and "removed" share a common beginning, so comparing parts pairwise is not enough and
// the length must count too. "reordered" has the same parts in another order, and "emptied" calls
// End() with no Add() before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnList,
    ::testing::Values(SListCase{"same", {0, 1, 2}, {0, 1, 2}, false}, SListCase{"added", {0, 1}, {0, 1, 2}, true},
                      SListCase{"removed", {0, 1, 2}, {0, 1}, true}, SListCase{"replaced", {0, 1, 2}, {0, 3, 2}, true},
                      SListCase{"reordered", {0, 1, 2}, {0, 2, 1}, true}, SListCase{"emptied", {0}, {}, true}));

struct SLayerCase {
    const char* what;
    std::function<void(CLayer&, CTarget&)> act;
    bool changed;
};

class LayerPictureChange : public ::testing::TestWithParam<SLayerCase> {};

TEST_P(LayerPictureChange, AfterAnIdleAsk) {
    const SLayerCase& c = GetParam();
    CTarget target(32, 32);
    // Unturned, the layer draws straight from its surface.
    auto layer = MakeLayer(target, Solid(8, 8, 0x80112233, PIXEL_BITS_32), 4, 4);
    EXPECT_TRUE(layer->TakePictureChange()) << "a new layer is unseen";
    layer->Render(CMatrix2D(), 255);
    EXPECT_FALSE(layer->TakePictureChange()) << "drawing changes nothing";
    c.act(*layer, target);
    EXPECT_EQ(layer->TakePictureChange(), c.changed) << c.what;
    EXPECT_FALSE(layer->TakePictureChange()) << c.what << ": asked again";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerPictureChange,
    ::testing::Values(SLayerCase{"drawn again", [](CLayer& l, CTarget&) { l.Render(CMatrix2D(), 255); }, false},
                      SLayerCase{"hit tested", [](CLayer& l, CTarget&) { (void)l.HitTestAt(6, 6); }, false},
                      SLayerCase{"same values set",
                                 [](CLayer& l, CTarget&) {
                                     // These values are in force already: 4 is the x given to
                                     // MakeLayer, and nothing has touched the others since the
                                     // layer was made. A setter that reported a change without
                                     // comparing would fail here.
                                     l.SetX(4);
                                     l.SetAlpha(255);
                                     l.SetVisible(true);
                                     l.SetColorKey(0);
                                     l.SetLayerMode(LAYER_MODE_NORMAL);
                                 },
                                 false},
                      SLayerCase{"moved", [](CLayer& l, CTarget&) { l.SetY(5); }, true},
                      SLayerCase{"alpha", [](CLayer& l, CTarget&) { l.SetAlpha(100); }, true},
                      SLayerCase{"hidden", [](CLayer& l, CTarget&) { l.SetVisible(false); }, true},
                      SLayerCase{"blend mode", [](CLayer& l, CTarget&) { l.SetLayerMode(LAYER_MODE_ADD); }, true},
                      SLayerCase{"colour key", [](CLayer& l, CTarget&) { l.SetColorKey(0x112233); }, true},
                      SLayerCase{"surface unlocked",
                                 [](CLayer& l, CTarget&) {
                                     // No pixel is written between the two calls, yet Unlock()
                                     // counts as a change. Code that only reads must end its lock
                                     // with UnlockRead(), as the "surface read" case does, or the
                                     // layer counts as changed each time.
                                     l.GetSurface()->Lock();
                                     l.GetSurface()->Unlock();
                                 },
                                 true},
                      SLayerCase{"surface updated", [](CLayer& l, CTarget&) { l.GetSurface()->Update(); }, true},
                      SLayerCase{"surface read",
                                 [](CLayer& l, CTarget&) {
                                     l.GetSurface()->Lock();
                                     (void)l.GetSurface()->GetPixel(CPoint(1, 1));
                                     l.GetSurface()->UnlockRead();
                                 },
                                 false},
                      SLayerCase{"surface replaced", [](CLayer& l, CTarget&) { l.SetSurface(Solid(8, 8, 0xFF445566)); },
                                 true}),
    test::CaseName<SLayerCase>);

// A turned and masked layer draws from a cache made during Render(). Making it must not count as a
// change, or each drawing would ask for another one.
TEST(PictureChange, BuildingATurnedCacheChangesNothing) {
    CTarget target(32, 32);
    auto layer = MakeLayer(target, Solid(8, 8, 0x80112233, PIXEL_BITS_32), 4, 4);
    layer->SetRotate(10);
    layer->SetMask(Solid(8, 8, 0xFF, PIXEL_BITS_8));
    EXPECT_TRUE(layer->TakePictureChange());
    layer->Render(CMatrix2D(), 255);
    // Makes sure that the cache is a surface of its own. Otherwise the layer would be drawing
    // straight from its surface and the next check would prove nothing.
    ASSERT_NE(layer->GetCache(), layer->GetSurface());
    EXPECT_FALSE(layer->TakePictureChange());
    // The mask is a separate surface, so its pixels have to be watched as well as those of the
    // layer's own.
    layer->GetMask()->Fill(0x80);
    EXPECT_TRUE(layer->TakePictureChange());
}

// The source has already been asked in both halves, so a copy that took over its answered state
// would wrongly report no change.
TEST(PictureChange, CopiesAreUnseen) {
    CTarget target(16, 16);
    auto layer = MakeLayer(target, Solid(4, 4, 0xFF000000));
    (void)layer->TakePictureChange();
    auto copy = layer->Clone(true);
    EXPECT_TRUE(copy->TakePictureChange());
    CDisplayObject plain;
    (void)plain.TakePictureChange();
    CDisplayObject assigned;
    (void)assigned.TakePictureChange();
    // Both objects have answered by now, so the change reported below can only come from the
    // assignment.
    assigned = plain;
    EXPECT_TRUE(assigned.TakePictureChange());
}

// Follows one tree through adding, committing, repainting and removing children. Each step is
// asked about at the root, and changes on the back page stay silent until Commit().
TEST(PictureChange, TreeNodeAnswersForItsShownPage) {
    CTarget target(16, 16);
    CVelmoraLayer root(nullptr);
    auto a = ImageNode(target, Solid(4, 4, 0xFF000000));
    root.SetChild("a", a);
    root.Commit();
    EXPECT_TRUE(root.TakePictureChange());
    EXPECT_FALSE(root.TakePictureChange());

    // Edits of the back page show only once committed.
    root.SetChild("b", ImageNode(target, Solid(4, 4, 0xFF000000)));
    EXPECT_FALSE(root.TakePictureChange());
    root.Commit();
    EXPECT_TRUE(root.TakePictureChange());

    // A grandchild's pixels.
    a->GetSurface()->Fill(0xFFFFFFFF);
    EXPECT_TRUE(root.TakePictureChange());
    EXPECT_FALSE(root.TakePictureChange());

    // A null child removes the entry. "b" remains, so this is the loss of one part and not an
    // emptied page.
    root.SetChild("a", nullptr);
    root.Commit();
    EXPECT_TRUE(root.TakePictureChange());
}

TEST(PictureChange, SubclassesThatDrawMoreAlwaysChange) {
    class CMore : public CLayer {
    public:
        using CLayer::CLayer;
    };
    CTarget target(16, 16);
    CMore more(target.renderer);
    // CMore adds nothing to CLayer, so only its type differs. A plain layer would answer false the
    // second time; a subclass must answer true again, since it may draw things the base knows
    // nothing of.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(more.TakePictureChange());
}

}  // namespace
}  // namespace velmora
