// The backlog on message layers without fonts (pages take the layer's size
// as their rectangle): which pages and font states are stored, the replay
// of font and voice blocks, the scroll view's layout and clamping, and
// saved backlogs, sound and hostile.
#include "text/backlog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/linkable_text_layer.h"

namespace velmora {
namespace {

// Drives CBackLog with a host that records voice replays and reports a 320 by 100 screen. The
// fixture's Add stores one-line pages whose height comes from the layer's font property. The tests
// read back what was stored, replay blocks onto a layer, step or scroll the view, and pass
// backlogs through CArchive. Calls that can be refused return true on refusal, so success is
// checked with EXPECT_FALSE. The last tests write the archive by hand, so that its counts can
// disagree with its elements.
class CFakeHost : public IBacklogHost {
public:
    void PlayVoice(const CScriptBlock& block) override { played.push_back(block); }
    int ScreenWidth() const override { return 320; }
    int ScreenHeight() const override { return 100; }
    std::shared_ptr<CTextLayer> TemplateLayer() override { return model; }

    std::vector<CScriptBlock> played;
    // Each TemplateLayer call hands out this same layer, so the host and whoever asked for it
    // share one object.
    std::shared_ptr<CTextLayer> model = std::make_shared<CLinkableTextLayer>(nullptr, nullptr, nullptr);
};

CScriptBlock Block(const std::string& name, std::map<std::string, std::string> params = {}) {
    CScriptBlock block(name);
    block.params = CTagParams::FromMap(params);
    return block;
}

// The size is stored in one byte, so values must stay below 256. Tests give stacked properties
// different sizes to tell them apart afterwards.
CFontProperty Property(int size) {
    CFontProperty property(2);
    property.size = static_cast<uint8_t>(size);
    return property;
}

class BacklogTest : public ::testing::Test {
protected:
    // A page of one line of text on a layer of that height.
    void Add(const std::string& text, int height = 100, bool includeFont = false) {
        CLinkableTextLayer layer(nullptr, nullptr, nullptr);
        // Only the height changes; the other fields keep the layer's own values. With no fonts,
        // this number becomes the page height, so 200 here gives a page 200 high.
        CFontProperty property = layer.GetFontProperty();
        property.height = height;
        layer.SetFontProperty(property);
        // The layer is gone when Add returns, so whatever a test reads later has to come from the
        // stored page.
        m_backlog.AddPage(layer, {Property(24)}, {Block("print", {{"data", text}})}, includeFont, "");
    }
    // Gives an empty string for a page that does not exist or has no blocks, so a wrong index
    // shows up as a failed comparison and not as a null dereference.
    std::string Text(int page) const {
        const auto* blocks = m_backlog.GetPageBlocks(page);
        return std::string(blocks && !blocks->empty() ? blocks->front().Get("data") : "");
    }

    // The host must be declared before the backlog, which is constructed with it; members are
    // destroyed in reverse, so the host also outlives it.
    CFakeHost m_host;
    CBackLog m_backlog{m_host};
};

TEST(BacklogLayout, PagesStackWithTheirMargins) {
    std::deque<CBackLog::CPage> pages(3);
    const int heights[] = {100, 200, 100};
    // The bottom is inclusive: a page 100 high spans 0 to 99.
    for (size_t i = 0; i < 3; ++i) pages[i].bottom = heights[i] - 1;
    // The middle margin also follows the last page: 10 + (100 + 5) + (200 + 5) + (100 + 5) + 10 =
    // 435.
    EXPECT_EQ(CBackLog::LayoutPages(pages, 10, 5, 10), 435);
    const int offsets[] = {10, 115, 320};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].offset, offsets[i]);
        EXPECT_EQ(pages[i].top, offsets[i]);
        // The top has moved to the offset, so an unchanged height means the bottom moved by the
        // same amount.
        EXPECT_EQ(pages[i].Height(), heights[i]);
    }
}

TEST_F(BacklogTest, PageWithoutTextIsNotStoredAndThe101stDropsTheOldest) {
    CLinkableTextLayer layer(nullptr, nullptr, nullptr);
    // Neither block carries text, so the count stays 0 even though blocks and a font property were
    // passed.
    m_backlog.AddPage(layer, {Property(24)}, {Block("rt"), Block("rt")}, false, "");
    EXPECT_EQ(m_backlog.GetPageCount(), 0);
    // Texts run from 1 to 101 and the limit is 100. The page "1" goes, which leaves "2" at index 0
    // and "101" at index 99.
    for (int i = 1; i <= 101; ++i) Add(std::to_string(i));
    EXPECT_EQ(m_backlog.GetPageCount(), 100);
    EXPECT_EQ(Text(0), "2");
    EXPECT_EQ(Text(99), "101");
    EXPECT_EQ(m_backlog.GetPage(100), nullptr);
    EXPECT_EQ(m_backlog.GetPage(-1), nullptr);
}

TEST_F(BacklogTest, FontStateHoldsThePropertiesInForceAsThePageBegan) {
    struct SCase {
        std::vector<const char*> tags;
        size_t stack;  // sizes 10, 11, ... from the bottom
        std::vector<int> state;
    };
    // The expected state is the upper end of the stack. With no font tags it is the top property
    // alone (12); a font left open adds the one below (11, 12), and a font closed within the page
    // adds none. A leading "/font" reaches further down as well. The state can't outgrow the
    // stack: two open fonts over a stack of two give 10, 11.
    const SCase cases[] = {
        {{"print"}, 3, {12}},
        {{"font", "print"}, 3, {11, 12}},
        {{"font", "print", "/font"}, 2, {11}},
        {{"/font", "print"}, 1, {10}},
        {{"/font", "font", "print"}, 3, {10, 11, 12}},
        {{"font", "font", "print"}, 2, {10, 11}},
    };
    for (const SCase& c : cases) {
        // A fresh backlog for each case keeps the page under test at index 0.
        CBackLog backlog(m_host);
        std::vector<CScriptBlock> blocks;
        // The print block needs its text: a page without text is not stored, and the dereferences
        // below rely on page 0 being there.
        for (const char* tag : c.tags) blocks.push_back(Block(tag, {{"data", "x"}}));
        CBackLog::FontState stack;
        for (size_t i = 0; i < c.stack; ++i) stack.push_back(Property(10 + static_cast<int>(i)));
        CLinkableTextLayer layer(nullptr, nullptr, nullptr);
        backlog.AddPage(layer, stack, blocks, true, "");
        std::vector<int> sizes;
        for (const CFontProperty& p : *backlog.GetFontState(0)) sizes.push_back(p.size);
        EXPECT_EQ(sizes, c.state) << c.tags.size() << " tags, first " << c.tags.front();
        // With fonts included, the font blocks stay in the page, so no block is lost.
        EXPECT_EQ(backlog.GetPageBlocks(0)->size(), c.tags.size());
    }
}

TEST_F(BacklogTest, WithoutFontsThePageKeepsItsTextAndCarriesTheAnnotation) {
    CLinkableTextLayer layer(nullptr, nullptr, nullptr);
    m_backlog.AddPage(layer, {Property(24), Property(30)},
                      {Block("fontinit"), Block("font", {{"size", "30"}}), Block("print", {{"data", "a"}}),
                       Block("/font"), Block("rt")},
                      false, "memo");
    const auto& blocks = *m_backlog.GetPageBlocks(0);
    // Of five blocks, the three font ones are dropped, leaving print and rt. The annotation is
    // found both on the first remaining block and on the page itself.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Get("annotation"), "memo");
    EXPECT_EQ(blocks[1].name, "rt");
    EXPECT_TRUE(m_backlog.GetFontState(0)->empty());
    EXPECT_EQ(m_backlog.GetPage(0)->annotation, "memo");
}

TEST_F(BacklogTest, ExcludedFontLeavesTheLookButBalancesItsClose) {
    CLinkableTextLayer layer(nullptr, nullptr, nullptr);
    // The stack grows from 20 to 30; the excluded 40 must not become the look, so the text is
    // drawn at 30.
    CBackLog::ReplayPage(layer, false, {Property(20)},
                         {Block("font", {{"size", "30"}}), Block("font", {{"size", "40"}, {"exclude_backlog", "1"}}),
                          Block("print", {{"data", "a"}})},
                         m_host);
    EXPECT_EQ(layer.GetFontProperty().size, 30);
    // The close belongs to the excluded font. If that font were merely skipped, "/font" would take
    // away the 30 and leave 20.
    CBackLog::ReplayPage(layer, false, {Property(20)},
                         {Block("font", {{"size", "30"}}), Block("font", {{"size", "40"}, {"exclude_backlog", "1"}}),
                          Block("/font"), Block("print", {{"data", "a"}})},
                         m_host);
    EXPECT_EQ(layer.GetFontProperty().size, 30);
}

TEST_F(BacklogTest, ResetTopPutsEveryPropertyAtTheTop) {
    CLinkableTextLayer layer(nullptr, nullptr, nullptr);
    CFontProperty low = Property(20);
    low.top = 300;
    // Both sources of a position are covered, the stored 300 and the 50 set by the tag; with the
    // reset on, neither survives. The second replay shows that the stored 300 does count when it
    // is off.
    CBackLog::ReplayPage(layer, true, {low}, {Block("font", {{"top", "50"}})}, m_host);
    EXPECT_EQ(layer.GetFontProperty().top, 0);
    CBackLog::ReplayPage(layer, false, {low}, {}, m_host);
    EXPECT_EQ(layer.GetFontProperty().top, 300);
}

TEST_F(BacklogTest, VoiceBecomesALinkThatPlaysItAgain) {
    CLinkableTextLayer layer(nullptr, nullptr, nullptr);
    CBackLog::ReplayPage(layer, false, {},
                         {Block("voice", {{"file", "hello"}, {"id", "v"}}), Block("print", {{"data", "a"}}),
                          Block("/voice"), Block("print", {{"data", "b"}})},
                         m_host);
    ASSERT_EQ(layer.GetLinks().size(), 1u);
    // Links are turned off first, so the 1 read at the end shows that running the action turned
    // them on again.
    layer.DisableLinks();
    layer.GetLinks()[0]->action();
    ASSERT_EQ(m_host.played.size(), 1u);
    EXPECT_EQ(m_host.played[0].Get("file"), "hello");
    EXPECT_EQ(layer.GetLinkEnable(), 1);
}

TEST_F(BacklogTest, PageViewStepsAndRefusesWithoutPages) {
    auto view = std::make_shared<CLinkableTextLayer>(nullptr, nullptr, nullptr);
    EXPECT_TRUE(m_backlog.Open(view));
    // Stepping is refused while no page is shown, just as opening is refused while none is stored.
    EXPECT_TRUE(m_backlog.Step(true, false));
    Add("a");
    Add("b");
    EXPECT_TRUE(m_backlog.Open(nullptr));
    ASSERT_FALSE(m_backlog.Open(view));
    // The view opens on the newest page, index 1 of two.
    EXPECT_EQ(m_backlog.GetDisplayedMin(), 1);
    EXPECT_FALSE(m_backlog.Step(true, false));
    EXPECT_EQ(m_backlog.GetDisplayedMin(), 0);
    // At the oldest page a step back is accepted but stays put, whereas a step forward from the
    // newest page is refused below.
    EXPECT_FALSE(m_backlog.Step(true, false));
    EXPECT_EQ(m_backlog.GetDisplayedMin(), 0);
    EXPECT_FALSE(m_backlog.Step(false, true));
    EXPECT_TRUE(m_backlog.Step(false, true));
    m_backlog.Close();
    EXPECT_EQ(m_backlog.GetDisplayedMin(), -1);
}

TEST_F(BacklogTest, PageViewOnTheOldestPageSurvivesItsDrop) {
    for (int i = 0; i < 100; ++i) Add(std::to_string(i));
    auto view = std::make_shared<CLinkableTextLayer>(nullptr, nullptr, nullptr);
    ASSERT_FALSE(m_backlog.Open(view));
    // The view opens at index 99, so 99 steps back reach index 0.
    for (int i = 0; i < 99; ++i) EXPECT_FALSE(m_backlog.Step(true, false));
    ASSERT_EQ(m_backlog.GetDisplayedMin(), 0);
    // This is the 101st page, so the page on view is dropped. The index stays at 0, which now
    // means the next page, and must not slip to -1, the value for a closed view.
    Add("new");
    EXPECT_EQ(m_backlog.GetDisplayedMin(), 0);
    EXPECT_FALSE(m_backlog.Step(false, true));
    EXPECT_EQ(m_backlog.GetDisplayedMin(), 1);
}

// The screen is 100 high; the pages 100, 200 and 100 with margins 10, 5, 10
// make 435.
TEST_F(BacklogTest, ScrollViewBuildsOnlyThePagesInViewAndClampsItsY) {
    Add("a", 100);
    Add("b", 200);
    Add("c", 100);
    m_backlog.SetMarginTop(10);
    m_backlog.SetMarginMiddle(5);
    m_backlog.SetMarginBottom(10);
    // One digit for each page, oldest first: 1 where the page holds a layer, 0 where it does not.
    auto built = [this] {
        std::string pages;
        for (int i = 0; i < m_backlog.GetPageCount(); ++i) pages += m_backlog.GetPage(i)->layer ? '1' : '0';
        return pages;
    };
    // The first call lays out the pages and starts at the end: 100 - 435 = -335. The screen then
    // covers 335 to 434, which meets only the last page at 320 to 419.
    m_backlog.ProcessInput(CMatrix2D(), 1.0f);
    EXPECT_EQ(m_backlog.GetScrollMax(), -335);
    EXPECT_EQ(m_backlog.GetY(), -335);
    EXPECT_EQ(built(), "001");
    EXPECT_EQ(m_backlog.GetPage(2)->offset, 320);
    // The layer's Y is its place in the whole scroll, not on the screen.
    EXPECT_EQ(m_backlog.GetPage(2)->layer->GetY(), 320);

    // Clamping to -335 through 0 takes effect at once, while the layers change only with the next
    // ProcessInput.
    m_backlog.SetY(-10000);
    EXPECT_EQ(m_backlog.GetY(), -335);
    m_backlog.SetY(500);
    EXPECT_EQ(m_backlog.GetY(), 0);
    // At Y 0 the screen covers 0 to 99 and the first page 10 to 109. The layer of the last page
    // has been let go.
    m_backlog.ProcessInput(CMatrix2D(), 1.0f);
    EXPECT_EQ(built(), "100");
    EXPECT_EQ(m_backlog.GetDisplayedMin(), 0);
    EXPECT_EQ(m_backlog.GetDisplayedMax(), 0);
    // The view spans the end of the first page and the start of the second.
    m_backlog.SetY(-60);
    // At Y -60 the screen covers 60 to 159, and the second page begins at 115.
    m_backlog.ProcessInput(CMatrix2D(), 1.0f);
    EXPECT_EQ(built(), "110");
    m_backlog.Close();
    EXPECT_EQ(built(), "000");
    EXPECT_EQ(m_backlog.GetDisplayedMin(), -1);
    EXPECT_EQ(m_backlog.GetY(), 0);
}

TEST_F(BacklogTest, ShortPagesSitAtTheBottomAndIgnoreMoves) {
    Add("a", 40);
    m_backlog.ProcessInput(CMatrix2D(), 1.0f);
    // 100 - 40 = 60 is positive, so there is nothing to scroll: both limits fall on 60 and SetY(0)
    // is brought back to it.
    EXPECT_EQ(m_backlog.GetScrollMax(), 60);
    EXPECT_EQ(m_backlog.GetY(), 60);
    m_backlog.SetY(0);
    EXPECT_EQ(m_backlog.GetY(), 60);
}

TEST_F(BacklogTest, SavedBacklogLoadsTheSamePagesAndLists) {
    Add("a");
    Add("b", 100, true);
    CTweenInfo info;
    info.property = 2;
    info.time = 300;
    // One list is filled and another left empty, so a load that mixed the lists up would be
    // noticed.
    m_backlog.Tweens(CBackLog::UP_OUT).push_back(info);
    CArchive out;
    m_backlog.Save(out);
    const std::vector<uint8_t> bytes = out.Finish();

    CArchive in(bytes);
    CBackLog loaded(m_host);
    loaded.Load(in);
    EXPECT_FALSE(in.Failed());
    ASSERT_EQ(loaded.GetPageCount(), 2);
    EXPECT_EQ(loaded.GetPageBlocks(1)->front().Get("data"), "b");
    EXPECT_EQ(loaded.GetFontState(1)->size(), 1u);
    EXPECT_EQ(loaded.GetPage(1)->Height(), 100);
    ASSERT_EQ(loaded.Tweens(CBackLog::UP_OUT).size(), 1u);
    EXPECT_EQ(loaded.Tweens(CBackLog::UP_OUT).front(), info);
    EXPECT_TRUE(loaded.Tweens(CBackLog::DOWN_IN).empty());
}

// Queues written by hand: a count, then that many elements (or fewer).
class BacklogFileTest : public BacklogTest {
protected:
    // Each queue takes the count it claims and the number really written. The queues must be
    // written in the order pages, font states, blocks, with these same ids, for Load to find them.
    static std::vector<uint8_t> File(int pageCount, int pages, int fontCount, int fonts, int blockCount, int blocks) {
        CArchive out;
        auto pageObject = [] {
            CBackLog::CPage page;
            page.bottom = 99;
            return page;
        };
        // The cast turns a count of -1 into 4294967295, the largest claim possible.
        out.Write(7, static_cast<uint32_t>(pageCount));
        for (int i = 0; i < pages; ++i) out.Write(0, pageObject());
        out.Write(1, static_cast<uint32_t>(fontCount));
        for (int i = 0; i < fonts; ++i) out.Write(0, CBackLog::FontState{});
        out.Write(2, static_cast<uint32_t>(blockCount));
        // Each page's text is its index, which tells which pages survived.
        for (int i = 0; i < blocks; ++i)
            out.Write(0, CBackLog::PageBlocks{Block("print", {{"data", std::to_string(i)}})});
        return out.Finish();
    }
};

TEST_F(BacklogFileTest, LyingCountsAndTooManyPagesKeepWhatIsSound) {
    struct SCase {
        int pageCount, pages, fontCount, fonts, blockCount, blocks;
        int kept;
        const char* first;  // text of the first page kept
    };
    // The number kept is the shortest of the three queues, at most 100. From 150 pages the 50
    // oldest go, so the first one kept reads "50".
    const SCase cases[] = {
        {3, 3, 3, 3, 3, 3, 3, "0"},
        // Counts beyond what the file holds.
        {1000000, 2, 2, 2, 2, 2, 2, "0"},
        {2, 2, 2, 2, -1, 2, 2, "0"},
        // Queues of different lengths: the pages all three agree on.
        {3, 3, 1, 1, 3, 3, 1, "0"},
        // More than 100 pages: the newest 100.
        {150, 150, 150, 150, 150, 150, 100, "50"},
    };
    for (const SCase& c : cases) {
        const std::vector<uint8_t> bytes = File(c.pageCount, c.pages, c.fontCount, c.fonts, c.blockCount, c.blocks);
        CArchive in(bytes);
        CBackLog loaded(m_host);
        loaded.Load(in);
        EXPECT_EQ(loaded.GetPageCount(), c.kept) << c.pageCount;
        if (c.kept > 0) {
            EXPECT_EQ(loaded.GetPageBlocks(0)->front().Get("data"), c.first) << c.pageCount;
            EXPECT_EQ(loaded.GetFontState(c.kept - 1)->size(), 0u);
        }
    }
}

TEST_F(BacklogFileTest, TruncatedFileNeverReadsPastItsEnd) {
    const std::vector<uint8_t> whole = File(4, 4, 4, 4, 4, 4);
    // Cuts at every seventh byte, from the empty file on, land at varying places within the
    // elements. The complete file is not among them.
    for (size_t size = 0; size < whole.size(); size += 7) {
        // The copy is exactly as long as the cut, so reading on would leave its buffer and not
        // quietly find the rest of the data.
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        CArchive in(part);
        CBackLog loaded(m_host);
        loaded.Load(in);
        EXPECT_LE(loaded.GetPageCount(), 4);
    }
}

}  // namespace
}  // namespace velmora
