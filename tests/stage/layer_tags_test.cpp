// lyc, lyprop, lydel, lydrag and lyedit on a software stage.
#include "input/input.h"
#include "layer/layer.h"
#include "motion_fixture.h"

namespace velmora::test {
namespace {

using LayerTagsTest = MotionTest;

// Runs the layer tags through the handlers that the fixture collected, then checks the outcome in
// three places: the layer tree through Node, the kept tags in m_host.records, and the lines in
// m_log. Tags mostly change the back page, so a test either runs flip before looking at the screen
// or reads the back content directly. A tag that fails is expected to leave a log line, no new
// layer and no record. The later tests edit pixels with lyedit and read script values back through
// WriteLayerInfo.
uint32_t PixelOf(const std::shared_ptr<ISurface>& surface, int x, int y) {
    return uint32_t(surface->GetPixel(CPoint(x, y)));
}

TEST_F(LayerTagsTest, PlainColourLayersWhenTheFileIsMissing) {
    struct Case {
        const char* color;
        PIXEL_BITS bits;
        uint32_t pixel;
    };
    // The expected depth follows the length of the colour text: six characters give a 24-bit
    // surface, eight give a 32-bit one. "0x00ff00" has eight characters with its prefix, so it is
    // expected as 32-bit with a zero alpha byte.
    for (const Case& c : {Case{"ff0000", PIXEL_BITS_24, 0xFF0000}, Case{"80ff0000", PIXEL_BITS_32, 0x80FF0000},
                          Case{"0x00ff00", PIXEL_BITS_32, 0x0000FF00}}) {
        // The id stays the same in each pass, so every run after the first also replaces an
        // existing layer.
        Run("lyc", {{"id", "bg"}, {"file", "missing"}, {"width", "64"}, {"height", "32"}, {"color", c.color}});
        auto node = Node("bg");
        ASSERT_TRUE(node) << c.color;
        auto surface = node->GetSurface();
        EXPECT_EQ(surface->GetWidth(), 64);
        EXPECT_EQ(surface->GetHeight(), 32);
        EXPECT_EQ(surface->GetPixelBits(), c.bits) << c.color;
        // For a 24-bit surface the fourth byte carries no colour, so it is masked off before
        // comparing.
        EXPECT_EQ(PixelOf(surface, 5, 5) & (c.bits == PIXEL_BITS_24 ? 0xFFFFFFu : 0xFFFFFFFFu), c.pixel) << c.color;
        // The anchor is the middle of the picture: 64 / 2 = 32 and 32 / 2 = 16.
        EXPECT_EQ(node->GetBackContent()->GetAnchorX(), 32);
        EXPECT_EQ(node->GetBackContent()->GetAnchorY(), 16);
    }
    // With a colour given, the missing file is not an error, so nothing may be logged.
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(LayerTagsTest, MissingFileWithoutColourIsLoggedAndMakesNothing) {
    Run("lyc", {{"id", "bg"}, {"file", "nothing_here"}, {"width", "64"}, {"height", "32"}});
    EXPECT_FALSE(Node("bg"));
    // A file that cannot be used is logged at level 1; an unknown layer, in the tests further
    // down, is logged at level 2.
    EXPECT_TRUE(
        m_log.Has(1, "test.iet(1): [lyc file=\"nothing_here\"] 指定されたファイルは見つからないか、非対応形式です。"));
    // The whole map must be empty, so even an empty list left under "bg" would fail here.
    EXPECT_TRUE(m_host.records.empty());
}

TEST_F(LayerTagsTest, ImageLayersShowAfterFlipWithOddSizesAnchoredInIntegers) {
    // Odd sizes show the integer division of the anchor: 101 / 2 = 50 and 7 / 2 = 3.
    const std::string file = WritePng("blue.png", 101, 7, 0xFF0000FF);
    Run("lyc", {{"id", "bg"}, {"file", file}});
    auto node = Node("bg");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetBackContent()->GetAnchorX(), 50);
    EXPECT_EQ(node->GetBackContent()->GetAnchorY(), 3);
    // Asserted rather than expected, because the next line indexes the list.
    ASSERT_EQ(m_host.records["bg"].size(), 1u);
    EXPECT_EQ(m_host.records["bg"][0].name, "lyc");

    // Opaque pixels of a four-byte image blend as d + ((s - d) * 255 >> 8).
    m_stage->Render();
    EXPECT_EQ(Shown(5, 2), 0u) << "a new layer shows after the flip";
    Run("flip", {});
    m_stage->Render();
    // Blue 255 over black gives 255 * 255 >> 8 = 254, hence 0xFE and not 0xFF.
    EXPECT_EQ(Shown(5, 2), 0x0000FEu);
    Run("lyprop", {{"id", "bg"}, {"left", "10"}});
    m_stage->Render();
    // GetX still gives the old position although a frame was rendered: rendering alone does not
    // bring the back page forward.
    EXPECT_EQ(Node("bg")->GetX(), 0) << "the change waits for the flip";
    Run("flip", {});
    m_stage->Render();
    EXPECT_EQ(Node("bg")->GetX(), 10);
    // The picture's first column now lies at x = 10.
    EXPECT_EQ(Shown(10, 2), 0x0000FEu);
    // lyprop adds its own record after the lyc one, so replaying both in order rebuilds the layer.
    ASSERT_EQ(m_host.records["bg"].size(), 2u);
    EXPECT_EQ(m_host.records["bg"][1].name, "lyprop");
}

TEST_F(LayerTagsTest, MaskMustBeAnEightBitImage) {
    const std::string file = WritePng("img.png", 4, 4, 0xFFFF0000);
    const std::string wrongMask = WritePng("mask32.png", 4, 4, 0xFFFFFFFF);
    // A mask of the wrong depth fails the whole tag: no layer is made without its mask, and the
    // message is the one used for a missing file.
    Run("lyc", {{"id", "a"}, {"file", file}, {"mask", wrongMask}});
    EXPECT_FALSE(Node("a"));
    EXPECT_TRUE(m_log.Has(
        1, "test.iet(1): [lyc mask=\"" + wrongMask + "\"] 指定されたファイルは見つからないか、非対応形式です。"));
    // Both pictures went back to the cache.
    EXPECT_TRUE(m_stage->GetSurfaceManager()->GetActiveSurfaces().empty());

    // The same tag with an 8-bit picture succeeds, so the depth is what made the first attempt
    // fail.
    const std::string mask = WritePng("mask8.png", 4, 4, 0x80, PIXEL_BITS_8);
    Run("lyc", {{"id", "a"}, {"file", file}, {"mask", mask}});
    ASSERT_TRUE(Node("a"));
    EXPECT_TRUE(Node("a")->GetMask());
}

TEST_F(LayerTagsTest, ReplacingALayerRemovesItsSubtreeAndTheirRecords) {
    // Only "a.b.c" is named; the missing parents "a" and "a.b" are made as containers on the way.
    Run("lyc", {{"id", "a.b.c"}, {"width", "2"}, {"height", "2"}, {"color", "ffffff"}});
    ASSERT_TRUE(Node("a"));
    EXPECT_EQ(Node("a")->GetKind(), LAYER_SET_CONTAINER);
    EXPECT_EQ(Node("a.b")->GetKind(), LAYER_SET_CONTAINER);
    Run("lyc", {{"id", "a.x"}, {"width", "2"}, {"height", "2"}, {"color", "ffffff"}});
    Run("lyprop", {{"id", "a.x"}, {"top", "3"}});
    // The two keys are "a.b.c" and "a.x": containers made on the way get no record, and lyprop
    // shares the key of its layer.
    ASSERT_EQ(m_host.records.size(), 2u);

    // A lyc on the container's own id puts a layer in its place. The records of everything below
    // must go too, or a replay would bring the old children back.
    Run("lyc", {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "000000"}});
    EXPECT_EQ(Node("a")->GetKind(), LAYER_SET_LAYER);
    EXPECT_FALSE(Node("a.x"));
    EXPECT_FALSE(Node("a.b.c"));
    EXPECT_EQ(m_host.records.size(), 1u);
    EXPECT_EQ(m_host.records.count("a"), 1u);

    // Replayed tags change the tree but write no records.
    Run("lyc", {{"id", "z"}, {"width", "2"}, {"height", "2"}, {"color", "000000"}}, true);
    // The last argument of Run marks a replay. The records are the source of a replay, so it must
    // not alter them: "a" leaves the tree while its record stays.
    Run("lydel", {{"id", "a"}}, true);
    EXPECT_TRUE(Node("z"));
    EXPECT_FALSE(Node("a"));
    EXPECT_EQ(m_host.records.count("a"), 1u);
    EXPECT_EQ(m_host.records.count("z"), 0u);
}

TEST_F(LayerTagsTest, DeletingSubtreesAndNothing) {
    for (const char* id : {"ui.a", "ui.b.c", "other"})
        Run("lyc", {{"id", id}, {"width", "2"}, {"height", "2"}, {"color", "ffffff"}});
    // animedel on a container removes both branches below it, so of three records only the one for
    // "other" is left.
    Run("animedel", {{"id", "ui"}});
    EXPECT_FALSE(Node("ui"));
    EXPECT_TRUE(Node("other"));
    EXPECT_EQ(m_host.records.size(), 1u);
    // Deleting a layer that does not exist is silent, unlike lyprop, lydrag and lyedit, which log
    // it.
    Run("lydel", {{"id", "no.such.layer"}});
    EXPECT_TRUE(m_log.lines.empty());
    EXPECT_TRUE(Node("other"));
}

TEST_F(LayerTagsTest, PropertiesOfTheRootMessageLayersAndImageLayers) {
    Run("lyc", {{"id", "bg"}, {"width", "4"}, {"height", "4"}, {"color", "ffffff"}});
    // One tag sets several properties, and the unknown key at the end must not stop the others
    // from being applied.
    Run("lyprop", {{"id", "bg"},
                   {"alpha", "100"},
                   {"clickablethreshold", "20"},
                   {"draggable", "1"},
                   {"xscale", "150"},
                   {"layermode", "add"},
                   {"unknown", "1"}});
    auto node = Node("bg");
    // No flip has run, so the values are read from the back content.
    EXPECT_EQ(node->GetBackContent()->GetAlpha(), 100);
    EXPECT_EQ(node->GetNodeAlpha(), 100);
    // Scales are held in 16.16 fixed point: 150 percent is 1.5 * 65536 = 98304.
    EXPECT_EQ(node->GetBackContent()->GetXScale(), 98304);
    EXPECT_EQ(node->GetBackContent()->GetLayerMode(), LAYER_MODE_ADD);
    EXPECT_EQ(node->GetClickableThreshold(), 20);
    EXPECT_TRUE(node->IsDraggable());

    // The id "!" addresses the root layer itself.
    Run("lyprop", {{"id", "!"}, {"left", "7"}});
    EXPECT_EQ(m_stage->GetRootLayer()->GetBackContent()->GetX(), 7);

    // A message layer changes at once, not on the back page.
    Run("lyprop", {{"id", "~"}, {"top", "9"}});
    EXPECT_EQ(m_stage->GetMessageLayers().at("").layer->GetY(), 9);
    EXPECT_EQ(m_host.records["~"].size(), 1u);

    Run("lyprop", {{"id", "~nobody"}, {"top", "9"}});
    EXPECT_TRUE(m_log.Has(2, "test.iet(1): [lyprop id=\"~nobody\"] 指定されたレイヤーが見つかりません。"));
    // count is used because indexing the map would insert an empty list for the id.
    EXPECT_EQ(m_host.records.count("~nobody"), 0u);
}

TEST_F(LayerTagsTest, DragStartsAtTheMousePosition) {
    Run("lyc", {{"id", "knob"}, {"width", "4"}, {"height", "4"}, {"color", "ffffff"}});
    CInput::Instance().SetMousePosition(3, 2);
    // The layer on the front page, held to show that lydrag leaves it alone while the knob is not
    // draggable.
    auto layer = std::dynamic_pointer_cast<CLayer>(Node("knob")->GetForeLayer());
    ASSERT_TRUE(layer);
    Run("lydrag", {{"id", "knob"}});
    EXPECT_FALSE(layer->IsDragging()) << "a layer that is not draggable";

    Run("lyprop", {{"id", "knob"}, {"draggable", "1"}});
    // Taken after lyprop, so a later difference could only come from lydrag.
    const size_t records = m_host.records["knob"].size();
    // draggable was set without a flip, so the drag is looked for on the back layer.
    layer = std::dynamic_pointer_cast<CLayer>(Node("knob")->GetBackLayer());
    ASSERT_TRUE(layer);
    Run("lydrag", {{"id", "knob"}});
    const CInput::Point mouse = CInput::Instance().GetMousePosition();
    // Compared with what CInput reports, not with the literal 3 and 2.
    EXPECT_EQ(layer->GetDragStart(), CPoint(mouse.x, mouse.y));
    EXPECT_EQ(m_host.records["knob"].size(), records) << "lydrag records nothing";

    Run("lydrag", {{"id", "ghost"}});
    EXPECT_TRUE(m_log.Has(2, "test.iet(1): [lydrag id=\"ghost\"] 指定されたレイヤーが見つかりません。"));
}

TEST_F(LayerTagsTest, PixelEditsByMode) {
    struct Case {
        const char* mode;
        const char* color;
        uint32_t before, after;
    };
    // First row: blue 0xC8 + 0x80 saturates to 0xFF, green 0x0A + 0x80 = 0x8A, red 0x64 + 0x80 =
    // 0xE4, alpha 0x40 + 0 stays. Multiply works as value * factor >> 8: red 100 * 128 >> 8 = 50
    // (0x32), green 10 * 255 >> 8 = 9, blue 200 * 64 >> 8 = 50. Negative and multiply leave alpha
    // as it was.
    const Case cases[] = {
        // Bytes blue 200, green 10, red 100; each channel adds and saturates.
        {"add", "00808080", 0x4064'0AC8, 0x40E4'8AFF},   {"add", "ff000000", 0x4064'0AC8, 0xFF64'0AC8},
        {"negative", "", 0x4064'0AC8, 0x409B'F537},      {"multiply", "80ff40", 0x7F64'0AC8, 0x7F32'0932},
        {"unknown", "ffffff", 0x1234'5678, 0x1234'5678},
    };
    for (const Case& c : cases) {
        // Making "p" anew clears the previous edit and its records; the eight-digit colour gives
        // the 32-bit surface that the alpha checks need.
        Run("lyc", {{"id", "p"}, {"width", "3"}, {"height", "2"}, {"color", "00000000"}});
        Node("p")->GetSurface()->Fill(c.before);
        Run("lyedit", {{"id", "p"}, {"mode", c.mode}, {"color", c.color}});
        // The last pixel of the 3 x 2 picture, so an edit that stops a row or column early is
        // noticed.
        EXPECT_EQ(PixelOf(Node("p")->GetSurface(), 2, 1), c.after) << c.mode << " " << c.color;
    }
    // Every lyedit is recorded, even one whose mode does nothing.
    EXPECT_EQ(m_host.records["p"].size(), 2u);
    // Entry 0 is the lyc of the last pass, which replaced the list, and entry 1 is the lyedit of
    // that pass.
    EXPECT_EQ(m_host.records["p"][1].Get("mode"), "unknown");
}

TEST_F(LayerTagsTest, EditsNeverReachOtherLayersOrTheCachedPicture) {
    const std::string file = WritePng("shared.png", 2, 2, 0xFF102030);
    Run("lyc", {{"id", "a"}, {"file", file}});
    Run("lyc", {{"id", "b"}, {"file", file}});
    // Both layers must start on the very same surface object, or the test would prove nothing
    // about sharing.
    ASSERT_EQ(Node("a")->GetSurface(), Node("b")->GetSurface());
    Run("lyedit", {{"id", "a"}, {"mode", "negative"}});
    EXPECT_NE(Node("a")->GetSurface(), Node("b")->GetSurface());
    // Each colour byte is inverted, 0x10 to 0xEF, 0x20 to 0xDF and 0x30 to 0xCF, while alpha stays
    // 0xFF.
    EXPECT_EQ(PixelOf(Node("a")->GetSurface(), 0, 0), 0xFFEFDFCFu);
    EXPECT_EQ(PixelOf(Node("b")->GetSurface(), 0, 0), 0xFF102030u);

    // The only user edits a copy too: the picture the cache keeps for the
    // next layer of that name stays as loaded.
    Run("lydel", {{"id", "b"}});
    Run("lyedit", {{"id", "a"}, {"mode", "negative"}});
    Run("lyc", {{"id", "c"}, {"file", file}});
    EXPECT_EQ(PixelOf(Node("c")->GetSurface(), 0, 0), 0xFF102030u);
}

TEST_F(LayerTagsTest, BlendDrawsTheSourceLayerAtItsPlace) {
    Run("lyc", {{"id", "canvas"}, {"width", "6"}, {"height", "4"}, {"color", "ff000000"}});
    Run("lyc", {{"id", "stamp"}, {"width", "2"}, {"height", "2"}, {"color", "ffffff"}});
    // The stamp is moved without a flip, so the blend has to take its position from the back page.
    Run("lyprop", {{"id", "stamp"}, {"left", "3"}, {"top", "1"}});
    Run("lyedit", {{"id", "canvas"}, {"mode", "blend"}, {"src", "stamp"}});
    auto canvas = Node("canvas")->GetSurface();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // The 2 x 2 stamp at (3, 1) covers columns 3 and 4 and rows 1 and 2; the upper bounds
            // are exclusive.
            const bool inside = x >= 3 && x < 5 && y >= 1 && y < 3;
            // The 24-bit stamp arrives as full white, without the step lost when opaque 32-bit
            // pixels are blended.
            EXPECT_EQ(PixelOf(canvas, x, y) & 0xFFFFFF, inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }

    Run("lyedit", {{"id", "canvas"}, {"mode", "blend"}, {"src", "ghost"}});
    EXPECT_TRUE(m_log.Has(2, "test.iet(1): [lyedit src=\"ghost\"] 指定されたレイヤーが見つかりません。"));
    // The root cannot be edited and is reported as if the layer were not found.
    Run("lyedit", {{"id", "!"}, {"mode", "negative"}});
    EXPECT_TRUE(m_log.Has(2, "test.iet(1): [lyedit id=\"!\"] 指定されたレイヤーが見つかりません。"));
    Run("lyc", {{"id", "box.inner"}, {"width", "2"}, {"height", "2"}, {"color", "ffffff"}});
    // "box" exists only as the container of "box.inner", so it is found but has no surface, which
    // has its own message.
    Run("lyedit", {{"id", "box"}, {"mode", "negative"}});
    EXPECT_TRUE(m_log.Has(2, "test.iet(1): [lyedit id=\"box\"] このレイヤーにはサーフェイスがありません。"));
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// What lyprop set reads back through get_layer_info, one layer and the tree.
TEST_F(LayerTagsTest, LayerInfoReadsBackTheScriptValues) {
    Run("lyc", {{"id", "a"}, {"file", "none"}, {"width", "20"}, {"height", "10"}, {"color", "ff0000"}});
    Run("lyc", {{"id", "g.b"}, {"file", "none"}, {"width", "4"}, {"height", "6"}, {"color", "00ff00"}});
    Run("lyprop", {{"id", "a"},
                   {"left", "-7"},
                   {"top", "9"},
                   {"alpha", "128"},
                   {"xscale", "150"},
                   {"yscale", "33"},
                   {"rotate", "45"},
                   {"visible", "0"},
                   {"layermode", "add"}});
    CVelmoraVariables vars(ENCODING_UTF8);
    CScriptBlock one("var");
    one.params = {{"id", "a"}};
    m_stage->WriteLayerInfo(vars, "one", one);
    // Values come back in script units, not as stored: scales in percent, the mode as its number.
    // 33 percent has no exact 16.16 value (21626.88), so this row catches a conversion that loses
    // a percent. Width and height stay those of the surface despite the scales.
    const std::pair<const char*, int> expected[] = {
        {"left", -7},    {"top", 9},     {"width", 20},  {"height", 10}, {"alpha", 128},
        {"xscale", 150}, {"yscale", 33}, {"rotate", 45}, {"visible", 0}, {"layermode", LAYER_MODE_ADD},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(vars.GetInt(std::string("one.") + key), value) << key;

    CScriptBlock missing("var");
    missing.params = {{"id", "nothing"}};
    m_stage->WriteLayerInfo(vars, "none", missing);
    // For an unknown layer no variable may be created at all, so the test looks for its absence
    // and not for a zero.
    EXPECT_EQ(vars.Find("none.left"), nullptr);

    // Without an id the whole tree is written, numbered from 0 with a parent before its children.
    CScriptBlock all("var");
    m_stage->WriteLayerInfo(vars, "all", all);
    // The group "g" that holds g.b is a layer of the tree too.
    EXPECT_EQ(vars.GetInt("all.size"), 3);
    EXPECT_EQ(vars.GetString("all.0.id"), "a");
    EXPECT_EQ(vars.GetString("all.1.id"), "g");
    EXPECT_EQ(vars.GetString("all.2.id"), "g.b");
    EXPECT_EQ(vars.GetInt("all.2.height"), 6);
    // With style "map" the layer id takes the place of the number in the variable name, so the
    // dots in "g.b" become further levels of the name.
    all.params = {{"style", "map"}};
    m_stage->WriteLayerInfo(vars, "map", all);
    EXPECT_EQ(vars.GetString("map.g.b.id"), "g.b");
    EXPECT_EQ(vars.GetInt("map.a.left"), -7);
}

}  // namespace
}  // namespace velmora::test
