// The layer tree: stacking order, pages and commit, paths, the property set,
// outlines and surface hand-back.
#include <gtest/gtest.h>

#include "graphics/test_memory_file.h"
#include "input/input.h"
#include "layer/layer_test_util.h"
#include "layer/velmora_layer.h"
#include "platform/key_state.h"

namespace velmora {
namespace {

using test::CTarget;
using test::ImageNode;
using test::Solid;

// Names are compared as text, and '1' sorts before '9', so "10" comes before "9"; numeric order
// would put the other picture on top. Commit has to precede Render because SetChild changes the
// back page and Render draws the shown one.
TEST(LayerTree, ChildrenDrawInByteOrderOfNames) {
    CTarget t(4, 4);
    CVelmoraLayer root(nullptr);
    root.SetChild("9", ImageNode(t, Solid(4, 4, 0xFF111111)));
    root.SetChild("10", ImageNode(t, Solid(4, 4, 0xFF222222)));
    root.Commit();
    root.Render(CMatrix2D(), 255);
    EXPECT_EQ(t.At(0, 0), 0xFF111111u) << "10 is drawn first, 9 over it";

    // The cursor at (1, 1) lies over both 4 x 4 pictures. Foreground state, client size and cursor
    // are set before Update, so that the input reading it takes already contains them.
    platform::SetWindowForeground(true);
    platform::SetClientSize(4, 4);
    platform::SetCursorClientPosition(1, 1);
    CInput::Instance().Update(0);
    std::vector<std::string> order;
    // The handler copies name because the loop variable ends with each pass, and refers to order,
    // which outlives the ProcessInput call.
    for (const char* name : {"9", "10"})
        root.FindChild(name)->SetEventHandler(LAYER_EVENT_ROLLOVER, [&order, name] { order.emplace_back(name); });
    root.ProcessInput(CMatrix2D(), 255);
    EXPECT_EQ(order, (std::vector<std::string>{"9", "10"})) << "input visits the topmost first";
}

// Setting "ui.button" also makes the missing parent "ui" as a container. Its offset adds to the
// child's, (3, 2) + (1, 1) = (4, 3), and its opacity scales the child's colour: 0xC8 * 128 >> 8 =
// 0x64, so the pixel is 0xFF646464.
TEST(LayerTree, ContainersPassTheirTransformAndOpacity) {
    CTarget t(8, 8, 0xFF000000);
    CVelmoraLayer root(nullptr);
    root.SetChild("ui.button", ImageNode(t, Solid(2, 2, 0xFFC8C8C8), 1, 1));
    auto ui = root.FindChild("ui");
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->GetKind(), LAYER_SET_CONTAINER);
    ui->SetX(3);
    ui->SetY(2);
    ui->SetAlpha(128);
    root.Commit();
    root.Render(CMatrix2D(), 255);
    EXPECT_EQ(t.At(4, 3), 0xFF000000u | (0xC8 * 128 >> 8) * 0x010101u);
    EXPECT_EQ(t.At(1, 1), 0xFF000000u);

    CPolygonList outline;
    root.CollectOutline(CMatrix2D(), outline, false);
    // The button gives the single polygon; the two containers add none of their own. It spans (4,
    // 3) to (6, 5), so the container's offset is in the outline as well.
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_TRUE(PolygonsContain(outline, 4.5f, 3.5f));
    EXPECT_FALSE(PolygonsContain(outline, 1.5f, 1.5f));
}

// Nothing is committed here: FindChild and CollectLayers look at the back page, where SetChild
// takes effect at once.
TEST(LayerTree, Paths) {
    CTarget t(4, 4);
    CVelmoraLayer root(nullptr);
    root.SetChild("a.b.c", ImageNode(t, Solid(1, 1, 0)));
    root.SetChild("img", ImageNode(t, Solid(1, 1, 0)));
    EXPECT_TRUE(root.FindChild("a.b.c"));
    EXPECT_EQ(root.FindChild("a.b")->GetKind(), LAYER_SET_CONTAINER);
    EXPECT_FALSE(root.FindChild("img.x")) << "no path through an image layer";
    EXPECT_FALSE(root.FindChild("missing.x"));
    // An image layer cannot become a parent, so this node is dropped and "img" stays as it was.
    root.SetChild("img.x", ImageNode(t, Solid(1, 1, 0)));
    EXPECT_FALSE(root.FindChild("img.x"));
    root.SetChild("nothing.x", nullptr);
    EXPECT_FALSE(root.FindChild("nothing")) << "removing below a missing parent makes nothing";

    CVelmoraLayer::LayerMap all;
    // An empty path collects the whole tree, without an entry for the root. Keys are full paths,
    // and containers made on the way, such as "a" and "a.b", are listed too.
    root.CollectLayers("", all);
    std::vector<std::string> names;
    for (auto& [name, node] : all) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a.b", "a.b.c", "img"}));
    CVelmoraLayer::LayerMap sub;
    root.CollectLayers("a.b", sub);
    // Two entries come back although "a.b" has one child, and the child's key is still its path
    // from the root.
    EXPECT_EQ(sub.size(), 2u);
    EXPECT_TRUE(sub.count("a.b.c"));
}

TEST(LayerTree, PagesAndCommit) {
    CTarget t(4, 4, 0xFF000000);
    CVelmoraLayer root(nullptr);
    root.SetChild("bg", ImageNode(t, Solid(4, 4, 0xFF404040)));
    root.Commit();
    auto bg = root.FindChild("bg");

    // The property set reaches only the back page.
    bg->ApplyProperties({{"left", "2"}});
    EXPECT_EQ(bg->GetX(), 0);
    EXPECT_EQ(bg->GetBackContent()->GetX(), 2);
    // The first edit gives the back page its own content, so the change to "left" stays out of
    // sight until Commit.
    EXPECT_FALSE(bg->PagesShareContent());
    // A setter on the node reaches both pages at once.
    bg->SetY(1);
    EXPECT_EQ(bg->GetY(), 1);
    EXPECT_EQ(bg->GetBackContent()->GetY(), 1);
    // The back page is a copy sharing the surface.
    EXPECT_EQ(bg->GetBackLayer()->GetSurface(), bg->GetForeLayer()->GetSurface());
    root.Render(CMatrix2D(), 255);
    // The shown page still has the picture at x = 0, so it covers (0, 1). Had the pending x = 2
    // been used, this pixel would be black.
    EXPECT_EQ(t.At(0, 1), 0xFF404040u) << "the screen shows the old position";
    root.Commit();
    EXPECT_EQ(bg->GetX(), 2);

    // Removal: gone from the back page, still drawn until commit.
    root.SetChild("bg", nullptr);
    EXPECT_FALSE(root.FindChild("bg"));
    EXPECT_EQ(root.GetChildren().count("bg"), 1u);
    // Render does not clear the target, so without this fill the pixel could be left over from the
    // earlier draw. The committed picture at (2, 1) covers (3, 3).
    t.screen->Fill(0xFF000000);
    root.Render(CMatrix2D(), 255);
    EXPECT_EQ(t.At(3, 3), 0xFF404040u);
    t.screen->Fill(0xFF000000);
    root.RenderBack(CMatrix2D(), 255);
    EXPECT_EQ(t.At(3, 3), 0xFF000000u) << "the back page no longer has it";
    root.Commit();
    EXPECT_TRUE(root.GetChildren().empty());
}

TEST(LayerTree, DeletingAContainerRemovesItsSubtreeFromTheBackPage) {
    CTarget t(4, 4);
    CVelmoraLayer root(nullptr);
    root.SetChild("ui.a", ImageNode(t, Solid(1, 1, 0)));
    root.SetChild("ui.b", ImageNode(t, Solid(1, 1, 0)));
    root.Commit();
    root.SetChild("ui", nullptr);
    CVelmoraLayer::LayerMap back;
    root.CollectLayers("", back);
    EXPECT_TRUE(back.empty());
    // The shown page keeps the container with both children until the next Commit, although the
    // back page is already empty.
    EXPECT_EQ(root.GetChildren().at("ui")->GetChildren().size(), 2u);
}

TEST(LayerTree, PropertySet) {
    CTarget t(4, 4);
    auto node = ImageNode(t, Solid(4, 4, 0));
    // Text is converted leniently: 370 wraps to 10 degrees, "12abc" gives its leading number and
    // "junk" gives 0. Scales are percentages cut to 1/65536 steps: 150 becomes 98304, and 33
    // becomes 21626 from 21626.88. For the flags, "false" and the empty text read as true, while
    // "0" reads as false.
    node->ApplyProperties({{"rotate", "370"},
                           {"xscale", "150"},
                           {"yscale", "33"},
                           {"reversex", "false"},
                           {"visible", ""},
                           {"alpha", "12abc"},
                           {"anchorx", "junk"},
                           {"layermode", "screen"}});
    auto c = node->GetBackContent();
    EXPECT_EQ(c->GetRotate(), 10);
    EXPECT_EQ(c->GetXScale(), 98304);
    EXPECT_EQ(c->GetYScale(), 21626);
    EXPECT_TRUE(c->GetReverseX());
    EXPECT_TRUE(c->IsVisible());
    EXPECT_EQ(c->GetAlpha(), 12);
    EXPECT_EQ(node->GetNodeAlpha(), 12);
    EXPECT_EQ(c->GetAnchorX(), 0);
    EXPECT_EQ(c->GetLayerMode(), LAYER_MODE_SCREEN);

    // A clip with three numbers leaves the clip empty, and "Add" does not change the mode. The
    // checks go through c again, so later edits have to work on the same back content and not on a
    // new copy.
    node->ApplyProperties({{"clip", "0,0,100"}, {"layermode", "Add"}, {"visible", "0"}});
    EXPECT_TRUE(c->GetClip().IsEmpty());
    EXPECT_EQ(c->GetLayerMode(), LAYER_MODE_SCREEN);
    EXPECT_FALSE(c->IsVisible());
    // The four numbers are left, top, width and height, not two corners.
    node->ApplyProperties({{"clip", "1,2,3,4"}});
    EXPECT_TRUE(c->GetClip() == CRect::FromSize(1, 2, 3, 4));
}

TEST(LayerTree, SinglePageAndEventsOfContainers) {
    CTarget t(4, 4);
    auto object = std::make_shared<CDisplayObject>();
    CVelmoraLayer single(nullptr, std::static_pointer_cast<IDisplayObject>(object), true);
    single.ApplyProperties({{"left", "5"}});
    EXPECT_EQ(single.GetX(), 5) << "single-page nodes edit the shown page";

    CVelmoraLayer root(nullptr);
    root.SetChild("a", ImageNode(t, Solid(1, 1, 0)));
    root.SetChild("b", ImageNode(t, Solid(1, 1, 0)));
    root.Commit();
    // The container hands the switch on to its children, and only for the event named: rollover
    // stays enabled on "b".
    root.SetEventEnabled(LAYER_EVENT_CLICK, false);
    EXPECT_FALSE(root.FindChild("a")->IsEventEnabled(LAYER_EVENT_CLICK));
    EXPECT_FALSE(root.FindChild("b")->IsEventEnabled(LAYER_EVENT_CLICK));
    EXPECT_TRUE(root.FindChild("b")->IsEventEnabled(LAYER_EVENT_ROLLOVER));
    EXPECT_FALSE(root.IsEventEnabled(LAYER_EVENT_ROLLOVER)) << "a container answers as no layer";
}

// Hands out n x n surfaces for the names "a.sz"...
class CSizeLoader : public IGraphicLoader {
public:
    void GetExtensions(std::vector<std::string>& e) const override { e = {"sz"}; }
    bool Load(ISurface& surface, CFile& file) override {
        uint8_t n;
        // True means failure, for the loader and for Init. The || stops at a failed read, so Init
        // never sees an unset n; the byte 2 gives a 2 x 2 surface.
        return file.Read(&n, 1) != 1 || surface.Init(n, n, PIXEL_BITS_32, 0);
    }
};

// The node takes over the reference that the first GetSurface counted. Its two pages hold the same
// surface, yet its destruction may lower the count just once, from 2 to 1; one release per page
// would take away the reference of the second user.
TEST(LayerTree, DestroyedNodesGiveTheirSurfaceBackOnce) {
    test::CMemoryFileFactory files;
    files.files["a.sz"] = {2};
    CGraphicLoaders loaders(files);
    loaders.AddLoader(std::make_shared<CSizeLoader>());
    CSurfaceFactory factory;
    auto manager = std::make_shared<CSurfaceManager>(factory, loaders, 1 << 20);
    CTarget t(4, 4);
    auto shared = manager->GetSurface("a");
    auto other = manager->GetSurface("a");  // a second user elsewhere
    ASSERT_EQ(manager->GetRefCount(shared), 2);
    {
        auto layer = std::make_shared<CLayer>(t.renderer);
        layer->SetSurface(shared);
        auto node = std::make_shared<CVelmoraLayer>(manager, std::static_pointer_cast<ILayer>(layer));
        node->EditBackContent();  // the back page shares the surface
        EXPECT_FALSE(node->PagesShareContent());
    }
    EXPECT_EQ(manager->GetRefCount(shared), 1) << "the other user keeps its reference";
    manager->ReleaseSurface(other);
    // With no reference left the surface stays in the cache, since its few bytes are far below the
    // limit of 1 << 20.
    EXPECT_EQ(manager->GetCachedSurfaces().size(), 1u);
}

// An id that belongs to no running tween is accepted but does not make the node count as tweening,
// and StopTweens still empties the list.
TEST(LayerTree, TweenIdsOfUnknownTweensAreNotRunning) {
    CVelmoraLayer node(nullptr);
    node.AddTween(987654);
    EXPECT_FALSE(node.IsTweening());
    node.StopTweens();
    EXPECT_TRUE(node.GetTweens().empty());
}

}  // namespace
}  // namespace velmora
