// Line breaking and placement of message-layer text with a monospaced
// installed font, so that every position is counted by hand: full-width
// characters are as wide as the size, ASCII half of it.
#include "text/text_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer/layer.h"
#include "text/system_font.h"

namespace velmora {
namespace {

// Checks how text is broken into lines of blocks, where those blocks are placed, and how a page
// fills up and is revealed. Make builds a layer of a given size, AddText or AddChar fills it, and
// Lines and BlockXs turn the result into plain strings and numbers to compare. Block positions are
// read after Layout, while line contents can be read right after adding. With a size of 20, a
// full-width character takes 20 and an ASCII one 10, so a width of 100 holds five full-width
// characters.
constexpr int kSize = 20;

class TextLayerTest : public ::testing::Test {
protected:
    // A layer of width x height in UTF-8 with IPAGothic at kSize, no ruby
    // room unless asked.
    CTextLayer& Make(int width, int height = 480, bool hung = true, int rubySize = 0) {
        auto fonts = std::make_shared<CFontRenderer>(
            std::vector<std::shared_ptr<CFont>>{std::make_shared<CSystemFont>()}, m_surfaces);
        // This destroys the layer of an earlier Make, so a reference returned by that call must
        // not be used any more.
        m_layer = std::make_unique<CTextLayer>(fonts, &m_layers, &m_surfaces);
        m_layer->SetEncoding(2);
        CFontProperty p(2);
        p.face = "IPAGothic";
        p.rubyFace = "IPAGothic";
        p.size = kSize;
        p.rubySize = static_cast<uint8_t>(rubySize);
        p.width = width;
        p.height = height;
        p.hung = hung;
        m_layer->SetFontProperty(p);
        return *m_layer;
    }
    // Each line as its block texts, an indent spacer as "[width]".
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& line : m_layer->GetLines()) {
            std::string text;
            for (const auto& block : line->blocks)
                text +=
                    (block->flags & CTextLayer::kIndentSpacer) ? "[" + std::to_string(block->width) + "]" : block->text;
            lines.push_back(text);
        }
        return lines;
    }
    std::vector<int> BlockXs(size_t line) {
        // Layout has to run before x is read, since the alignment and indent tests compare final
        // positions.
        m_layer->Layout();
        std::vector<int> xs;
        for (const auto& block : m_layer->GetLines().at(line)->blocks) xs.push_back(block->x);
        return xs;
    }

    CSurfaceFactory m_surfaces;
    // Glyph layers are made but never drawn here.
    CLayerFactory m_layers{nullptr};
    // Declared last so that it is destroyed first: the layer was given pointers to both factories
    // above.
    std::unique_ptr<CTextLayer> m_layer;
};

TEST_F(TextLayerTest, FullWidthCharactersAreAsWideAsTheSizeAndAsciiWordsAreOneBlock) {
    CTextLayer& layer = Make(400);
    // The result counts characters and not bytes or blocks: one kana, one space and four letters.
    EXPECT_EQ(layer.AddText("あ word"), 6);
    ASSERT_EQ(layer.GetLines().size(), 1u);
    const auto& blocks = layer.GetLines()[0]->blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0]->width, kSize);
    EXPECT_EQ(blocks[1]->width, kSize / 2);
    EXPECT_EQ(blocks[2]->text, "word");
    EXPECT_EQ(blocks[2]->width, 4 * kSize / 2);
}

// Width 100 holds five full-width characters. With hanging, the comma stands at 100..120; without
// it, a comma may not open a line, so お goes down with it. "abc " takes 40 of 60 and "defgh" needs
// 50, so the word moves.
struct SBreakCase {
    const char* name;
    int width;
    bool hung;
    const char* text;
    std::vector<std::string> lines;
};

TEST_F(TextLayerTest, LineBreakingRules) {
    const SBreakCase cases[] = {
        {"comma hangs past the edge", 100, true, "あいうえお、か", {"あいうえお、", "か"}},
        {"without hanging the last character moves down", 100, false, "あいうえお、か", {"あいうえ", "お、か"}},
        {"opening bracket moves with its follower", 100, true, "あいうえ「か", {"あいうえ", "「か"}},
        {"a word moves whole to the next line", 60, true, "abc defgh", {"abc ", "defgh"}},
        {"closing bracket at a line start hangs", 100, true, "あいうえお」", {"あいうえお」", ""}},
    };
    for (const SBreakCase& c : cases) {
        CTextLayer& layer = Make(c.width, 480, c.hung);
        EXPECT_GT(layer.AddText(c.text), 0) << c.name;
        EXPECT_EQ(Lines(), c.lines) << c.name;
    }
}

TEST_F(TextLayerTest, WordLongerThanTheLayerIsDroppedAndReported) {
    CTextLayer& layer = Make(60);
    // Starts at a value the call cannot leave by chance, so the 0 below shows that rest was
    // written.
    size_t rest = 99;
    // Eleven letters need 110 and a line has 60, so even an empty line could not take the word.
    EXPECT_EQ(layer.AddText("abcdefghijk", rest), CTextLayer::kNeverFits);
    EXPECT_EQ(rest, 0u);
    EXPECT_EQ(layer.GetCharCount(), 0);
    EXPECT_TRUE(layer.GetLines().back()->IsEmpty());
}

TEST_F(TextLayerTest, CharacterAfterAForcedLineEndIsNeverProhibited) {
    CTextLayer& layer = Make(100);
    layer.AddText("あ");
    // The forced break puts the comma at a line start on purpose, so it must not be treated as one
    // that belongs to the line before.
    layer.NewLine();
    layer.AddText("、");
    ASSERT_EQ(layer.GetLines().size(), 2u);
    EXPECT_EQ(layer.GetLines()[1]->blocks.at(0)->flags & CTextLayer::kHeadProhibited, 0);
}

TEST_F(TextLayerTest, IndentPairIndentsContinuationLinesToTheColumnAfterTheOpener) {
    CTextLayer& layer = Make(100);
    layer.SetIndent({{"「", "」"}}, false);
    layer.AddText("あ「いうえおかき」く");
    // The opener stands at 20..40, so the continuation starts at 40. There おかき fills 40..100 and
    // the closer hangs at 100. It also ends the indent, so く starts without a spacer.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"あ「いうえ", "[40]おかき」", "く"}));
    EXPECT_EQ(BlockXs(1), (std::vector<int>{0, 40, 60, 80, 100}));
}

TEST_F(TextLayerTest, RubySpreadsTheNarrowerSideEvenly) {
    CTextLayer& layer = Make(400, 480, true, 10);
    // One AddChar call makes one block, however many base characters it has: 漢字 below is a single
    // block with two chars.
    ASSERT_GT(layer.AddChar("漢", "かんじ"), 0);
    ASSERT_GT(layer.AddChar("漢字", "か"), 0);
    const auto& blocks = layer.GetLines()[0]->blocks;
    // Ruby of 30 over a base of 20: the base sits in the middle.
    EXPECT_EQ(blocks[0]->width, 30);
    // Half of the difference: (30 - 20) / 2 = 5. The ruby fills the block, so its third character
    // is at 2 * 10 = 20.
    EXPECT_EQ(blocks[0]->chars.at(0)->x, 5);
    EXPECT_EQ(blocks[0]->rubyChars.at(2)->x, 20);
    // A base of 40 under ruby of 10: the ruby sits in the middle.
    EXPECT_EQ(blocks[1]->width, 40);
    // (40 - 10) / 2 = 15.
    EXPECT_EQ(blocks[1]->rubyChars.at(0)->x, 15);
    // Ruby above, the base below it.
    EXPECT_EQ(blocks[1]->rubyChars.at(0)->y, 0);
    EXPECT_EQ(blocks[1]->chars.at(0)->y, 10);
    EXPECT_EQ(blocks[1]->height, 10 + kSize);
}

TEST_F(TextLayerTest, AlignmentPlacesBlocks) {
    // Two blocks of 20 leave 60 of 100 free. Align 1 puts half of it in front (30), 2 puts it all
    // in front (60), and 3 puts it between the blocks, so the second starts at 80.
    const std::pair<int, std::vector<int>> cases[] = {{0, {0, 20}}, {1, {30, 50}}, {2, {60, 80}}, {3, {0, 80}}};
    for (const auto& [align, xs] : cases) {
        CTextLayer& layer = Make(100);
        CFontProperty p = layer.GetFontProperty();
        p.align = align;
        layer.SetFontProperty(p);
        layer.AddText("あい");
        EXPECT_EQ(BlockXs(0), xs) << "align " << align;
    }
    // With a single block there is no gap to take the free space, so align 3 must not move it.
    CTextLayer& single = Make(100);
    CFontProperty p = single.GetFontProperty();
    p.align = 3;
    single.SetFontProperty(p);
    single.AddText("あ");
    EXPECT_EQ(BlockXs(0), std::vector<int>{0}) << "one block stays left";
}

TEST_F(TextLayerTest, VerticalTextTurnsEveryLine) {
    CTextLayer& layer = Make(100);
    CFontProperty p = layer.GetFontProperty();
    p.vertical = true;
    p.left = 300;
    layer.SetFontProperty(p);
    layer.AddText("あいうえおか");
    layer.Layout();
    // The width of 100 still limits a line to five characters in vertical text, so the sixth
    // starts a second line.
    ASSERT_EQ(layer.GetLines().size(), 2u);
    for (const auto& line : layer.GetLines()) {
        EXPECT_EQ(line->GetRotate(), 90);
        EXPECT_EQ(line->GetX(), 300);
    }
    EXPECT_EQ(layer.GetLines()[1]->GetY(), kSize);
}

TEST_F(TextLayerTest, OverflowStopsAtTheFirstCharacterThatDoesNotFit) {
    CTextLayer& layer = Make(40, 2 * kSize);
    size_t rest = 0;
    const std::string text = "あいうえおか";
    EXPECT_EQ(layer.AddText(text, rest), CTextLayer::kPageFull);
    // rest is a byte offset: four characters of three UTF-8 bytes make 12. It must fall on a
    // character boundary for the remainder to be added to the next page.
    EXPECT_EQ(text.substr(rest), "おか");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"あい", "うえ"}));
    layer.ClearPage();
    EXPECT_EQ(layer.AddText(text.substr(rest)), 2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"おか"}));
}

TEST_F(TextLayerTest, VeryLongTextFillsPageAfterPage) {
    CTextLayer& layer = Make(400, 200);
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "あ";
    std::string_view rest = text;
    int pages = 0;
    while (!rest.empty()) {
        size_t at = 0;
        const int result = layer.AddText(rest, at);
        ASSERT_NE(result, CTextLayer::kNeverFits);
        // Without progress the loop would never end, so this has to stop the test and not merely
        // record a failure.
        ASSERT_GT(at, 0u) << "every page takes some of the text";
        // On the last page at must cover everything that is left, or rest would never become
        // empty.
        rest.remove_prefix(at);
        layer.ClearPage();
        ++pages;
    }
    // 20 characters a line, 10 lines a page.
    EXPECT_EQ(pages, 500);
}

TEST_F(TextLayerTest, RevealFadesCharactersInOneAfterAnother) {
    CTextLayer& layer = Make(400);
    layer.AddText("あいう");
    CTweenInfo fade;
    fade.property = 2;  // alpha
    // The difference is relative to the final alpha: characters start at 255 - 255 = 0 and end at
    // 255.
    fade.diff = -255;
    fade.time = 100;
    fade.delay = 50;
    layer.Show({fade}, true);
    EXPECT_FALSE(layer.IsShowDone());
    const auto& blocks = layer.GetLines()[0]->blocks;
    for (const auto& block : blocks) EXPECT_EQ(block->chars.at(0)->GetAlpha(), 0);
    // Jumps to the end state without any time passing, so the test needs no clock.
    layer.FinishShow();
    EXPECT_TRUE(layer.IsShowDone());
    for (const auto& block : blocks) EXPECT_EQ(block->chars.at(0)->GetAlpha(), 255);
    EXPECT_EQ(layer.GetRevealedCount(), 3);
}

}  // namespace
}  // namespace velmora
