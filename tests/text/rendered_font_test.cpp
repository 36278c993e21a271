// Pre-rendered .rft fonts written by the test's own writer: the entry of a
// code in each format, the rft3 header, spaces without entries, and m_files
// that are cut short or lie about their entries.
#include "text/rendered_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "font_test_util.h"
#include "rft_test_writer.h"
#include "text/rendered_font_file.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Checks how glyphs are looked up and decoded from .rft files that exist only in memory. A test
// builds the bytes with MakeRftBytes or by hand, stores them in m_files under face_size.rft, and
// then either goes through Font and GetGlyph or opens a raw entry with CRenderedFontFile. The
// bytes must be in m_files before Font is called, because Create reads them. Create, GetGlyph,
// Open and OpenEntry return true on failure, so ASSERT_FALSE marks a success here.
class RenderedFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_loaders.AddLoader(std::make_shared<CPng>());
        // The cache is cleared through a static call and so is not tied to this fixture's m_files.
        // Without this, a header read in one test could answer for another test's file.
        CRenderedFontFile::ClearHeaderCache();
    }
    // A font of the m_files, created for face at size; null when Create fails.
    std::unique_ptr<CRenderedFont> Font(const std::string& face, int size, int encoding = 0) {
        auto font = std::make_unique<CRenderedFont>(m_loaders, m_files);
        font->SetEncoding(encoding);
        // The size is part of the file name: face "old" at size 20 finds "old_20.rft".
        if (font->Create(face, 128, size, false, false, false)) return nullptr;
        return font;
    }
    // The line sizes and positions are fixed, and Rft3HeaderGivesLinesAndColour expects exactly
    // these numbers back. Only the charset and the colour flag vary.
    static std::string Header(const char* charset, int color = 0) {
        return std::string("[FONT]\r\nCHARSET=") + charset +
               "\r\nSTRIKEOUT_SIZE=2\r\nSTRIKEOUT_POSITION=11\r\nUNDERSCORE_SIZE=1\r\nUNDERSCORE_POSITION=21\r\n"
               "COLOR_32=" +
               std::to_string(color) + "\r\n";
    }
    // A glyph image w x h whose pixels tell the code apart.
    static std::vector<uint8_t> Image(int w, int h, int code) {
        // For 'A' (65) the pixel at (0, 0) is 65, its right neighbour 72 and the one below 68, so
        // a swapped axis or a neighbour's entry shows up as a wrong value.
        return GreyPng(w, h, [code](int x, int y) { return (code + x * 7 + y * 3) & 0xFF; });
    }

    // Must stay declared before m_loaders, which is constructed from it.
    CMemoryFileFactory m_files;
    CGraphicLoaders m_loaders{m_files};
};

// One file format together with the game encoding it is read under; digit is the fourth byte of
// the magic.
struct SFormat {
    char digit;
    bool utf8;
    int encoding;
    int kana;  // あ in the file's codes
};

TEST_F(RenderedFontTest, EveryFormatFindsItsEntries) {
    for (const SFormat& f :
         {SFormat{'0', false, 0, 0x82A0}, SFormat{'1', false, 0, 0x82A0}, SFormat{'2', false, 0, 0x82A0},
          SFormat{'3', false, 0, 0x82A0}, SFormat{'3', true, 2, 0x3042}}) {
        SCOPED_TRACE(std::string("rft") + f.digit + (f.utf8 ? " UTF-8" : ""));
        std::map<int, std::vector<uint8_t>> entries = {{'A', Image(12, 24, 'A')}, {f.kana, Image(24, 24, f.kana)}};
        // The first and last codes of every range have their entries.
        for (const SRftRange& r : RftRangesOf(f.digit, f.utf8)) {
            // The range 0..0 is the rft3 header slot, which is no glyph and is filled separately
            // below.
            if (r.first == 0) continue;
            // Range ends are where an index that is off by one lands in the neighbouring range.
            // Widths 3 and 5 tell the first code from the last.
            entries[r.first] = Image(3, 24, r.first);
            entries[r.last] = Image(5, 24, r.last);
        }
        if (f.digit == '3') entries[0] = Bytes(Header(f.utf8 ? "UTF-8" : "SHIFT_JIS"));
        const std::string name = std::string("fmt") + f.digit + (f.utf8 ? "u" : "");
        m_files.files[name + "_24.rft"] = MakeRftBytes(f.digit, f.utf8, entries);
        auto font = Font(name, 24, f.encoding);
        ASSERT_TRUE(font);
        // The pictures are grey in each format, so colour here follows from the digit 2 and not
        // from the pixels. The rft3 headers say COLOR_32=0.
        EXPECT_EQ(font->IsColor(), f.digit == '2');
        for (const auto& [code, png] : entries) {
            if (code == 0) continue;
            SCOPED_TRACE(code);
            CGlyphBitmap glyph;
            ASSERT_FALSE(font->GetGlyph(code, glyph));
            // The glyph is the entry's picture, whole: advance and cell height
            // are its size.
            CSurface expected;
            ASSERT_FALSE(LoadImageBytes(png, "e.png", expected));
            EXPECT_EQ(glyph.advance, expected.GetWidth());
            EXPECT_EQ(glyph.width, expected.GetWidth());
            EXPECT_EQ(glyph.cellHeight, 24);
            EXPECT_EQ(glyph.rows, 24);
            EXPECT_EQ(glyph.left, 0);
            EXPECT_EQ(glyph.top, 0);
            const int bpp = f.digit == '2' ? 4 : 1;
            ASSERT_EQ(glyph.bytesPerPixel, bpp);
            // The last byte of a pixel is compared: the only byte at 1 byte per pixel, and the
            // alpha at offset 3 at 4 bytes, which must carry the grey value.
            for (int y = 0; y < glyph.rows; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    ASSERT_EQ(glyph.bitmap[y * glyph.pitch + x * bpp + bpp - 1], expected.GetLine(y)[x]);
        }
    }
}

TEST_F(RenderedFontTest, Rft3Utf8KeepsHiraganaAEntryOnePlusNinetyFourPlusItsOffsetFrom0x80) {
    // The table written by hand: only the slot the rule names holds an entry.
    const uint32_t index = 1 + 94 + (0x3042 - 0x80);
    const std::string header = Header("UTF-8");
    const auto glyph = Image(7, 24, 1);
    const uint32_t count = 1 + 94 + (0xD7FF - 0x80 + 1) + (0xFFFF - 0xE000 + 1);
    std::vector<uint8_t> file(4 + 8 * size_t(count));
    std::memcpy(file.data(), "rft3", 4);
    // An offset has to be taken from file.size() before the bytes are appended. The header
    // therefore starts right behind the table, and the glyph right behind the header.
    Put32(file, 4, uint32_t(file.size()));
    Put32(file, 8, uint32_t(header.size()));
    file.insert(file.end(), header.begin(), header.end());
    Put32(file, 4 + 8 * size_t(index), uint32_t(file.size()));
    Put32(file, 8 + 8 * size_t(index), uint32_t(glyph.size()));
    file.insert(file.end(), glyph.begin(), glyph.end());
    m_files.files["u_24.rft"] = file;

    CRenderedFontFile entry(m_files);
    ASSERT_FALSE(entry.OpenEntry("u_24.rft", 0x3042));
    EXPECT_EQ(entry.GetVersion(), 3);
    EXPECT_TRUE(entry.IsUtf8());
    EXPECT_EQ(entry.Size(), int64_t(glyph.size()));
    // The slots on both sides are still zero, so an index wrong by one in either direction would
    // open nothing.
    EXPECT_TRUE(entry.OpenEntry("u_24.rft", 0x3041));
    EXPECT_TRUE(entry.OpenEntry("u_24.rft", 0x3043));
    // The name without ".rft" finds the file too.
    EXPECT_FALSE(entry.OpenEntry("u_24", 0x3042));
}

TEST_F(RenderedFontTest, SpacesWithoutEntriesStillAdvance) {
    // rft0 has no slot for the full-width space 0x8140.
    m_files.files["old_20.rft"] = MakeRftBytes('0', false, {{'A', Image(10, 20, 'A')}});
    auto font = Font("old", 20);
    ASSERT_TRUE(font);
    struct SCase {
        int code;
        bool fails;
        int advance;
    } const cases[] = {{0x8140, false, 20}, {' ', false, 10}, {0x82A0, true, 0}, {'B', true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CGlyphBitmap glyph;
        ASSERT_EQ(font->GetGlyph(c.code, glyph), c.fails);
        if (c.fails) continue;
        EXPECT_EQ(glyph.advance, c.advance);
        EXPECT_EQ(glyph.cellHeight, 20);
        // A space made up from the size alone has an advance but no pixels, so callers must expect
        // a null bitmap after a successful GetGlyph.
        EXPECT_EQ(glyph.bytesPerPixel, 0);
        EXPECT_EQ(glyph.bitmap, nullptr);
    }
    // In a UTF-8 game the ideographic space is the full-width space.
    font->SetEncoding(2);
    // The file's table is still Shift_JIS; only the encoding of the codes passed in has changed.
    CGlyphBitmap glyph;
    ASSERT_FALSE(font->GetGlyph(0x3000, glyph));
    EXPECT_EQ(glyph.advance, 20);
}

TEST_F(RenderedFontTest, Rft3HeaderGivesLinesAndColour) {
    m_files.files["h_24.rft"] =
        MakeRftBytes('3', false,
                     {{0, Bytes(Header("SHIFT_JIS", 1))},
                      {'A', ColorPng(4, 24, [](int x, int y) { return 0x80112233u + uint32_t(x + y); })}});
    auto font = Font("h", 24);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetStrikeoutSize(), 2);
    EXPECT_EQ(font->GetStrikeoutTop(), 11);
    EXPECT_EQ(font->GetUnderlineSize(), 1);
    EXPECT_EQ(font->GetUnderlineTop(), 21);
    EXPECT_TRUE(font->IsColor());
    CGlyphBitmap glyph;
    ASSERT_FALSE(font->GetGlyph('A', glyph));
    ASSERT_EQ(glyph.bytesPerPixel, 4);
    EXPECT_EQ(glyph.pitch, 16);
    // 0x80112233 is stored low byte first: blue 0x33 at 0, red 0x11 at 2, alpha 0x80 at 3.
    EXPECT_EQ(glyph.bitmap[3], 0x80);
    EXPECT_EQ(glyph.bitmap[2], 0x11);
    EXPECT_EQ(glyph.bitmap[0], 0x33);
}

TEST_F(RenderedFontTest, CodesOfAnotherEncodingAreLookedUpInTheFilesOwn) {
    // A Shift_JIS file in a UTF-8 game, and a UTF-8 file in a Shift_JIS game.
    m_files.files["s_24.rft"] = MakeRftBytes('1', false, {{0x82A0, Image(9, 24, 1)}, {'A', Image(4, 24, 2)}});
    // The charset is in lower case here, unlike in the other UTF-8 headers, and must be recognised
    // all the same.
    m_files.files["w_24.rft"] =
        MakeRftBytes('3', true, {{0, Bytes(Header("utf-8"))}, {0x3042, Image(11, 24, 3)}, {'A', Image(4, 24, 4)}});
    CGlyphBitmap glyph;
    auto sjisFile = Font("s", 24, 2);
    ASSERT_TRUE(sjisFile);
    // 0x3042 has to become 0x82A0 before the lookup. The width 9 proves that the kana entry was
    // found, as 'A' is 4 wide.
    ASSERT_FALSE(sjisFile->GetGlyph(0x3042, glyph));
    EXPECT_EQ(glyph.advance, 9);
    auto utf8File = Font("w", 24, 0);
    ASSERT_TRUE(utf8File);
    ASSERT_FALSE(utf8File->GetGlyph(0x82A0, glyph));
    EXPECT_EQ(glyph.advance, 11);
}

TEST_F(RenderedFontTest, EntryViewsStayInsideTheirEntry) {
    m_files.files["v_24.rft"] = MakeRftBytes('1', false, {{'A', Bytes("0123456789")}, {'B', Bytes("abc")}});
    CRenderedFontFile entry(m_files);
    EXPECT_TRUE(entry.Open("v_24.rft"));
    ASSERT_FALSE(entry.OpenEntry("v_24.rft", 'A'));
    char buffer[32] = {};
    // The bytes of 'B' follow directly in the file, so a read not limited to the entry would go on
    // into "abc".
    EXPECT_EQ(entry.Read(buffer, sizeof buffer), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(entry.Read(buffer, 1), 0u);
    // Origin 2 counts from the end: 10 - 4 = 6, which leaves 4 bytes for the next read.
    EXPECT_EQ(entry.Seek(-4, 2), 0);
    EXPECT_EQ(entry.Tell(), 6);
    EXPECT_EQ(entry.Read(buffer, 8), 4u);
    EXPECT_EQ(entry.Seek(1, 1), -1);
    EXPECT_EQ(entry.Seek(-11, 1), -1);
    EXPECT_EQ(entry.Seek(11, 0), -1);
    // The three refused seeks must not have moved the position.
    EXPECT_EQ(entry.Tell(), 10);
    // 10 + INT64_MAX does not fit into 64 bits, so the range check must not rely on the plain sum.
    EXPECT_EQ(entry.Seek(INT64_MAX, 1), -1);
    // Opening another entry on the same object starts again at position 0, with the new entry's
    // size.
    ASSERT_FALSE(entry.OpenEntry("v_24.rft", 'B'));
    EXPECT_EQ(entry.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(RenderedFontTest, CutShortAndLyingFilesFailWithoutHarm) {
    const auto good = MakeRftBytes('1', false, {{'A', Image(10, 24, 'A')}, {'C', Image(10, 24, 'C')}});
    // 'A' is code 0x21 + 32, so its slot is at 4 + 8 * 32 = 260: the offset at 260, the size at
    // 264. Cutting at slotA + 4 keeps the offset and loses the size.
    const size_t slotA = 4 + 8 * size_t('A' - 0x21);
    auto lying = [&](size_t at, uint32_t value) {
        auto bytes = good;
        Put32(bytes, at, value);
        return bytes;
    };
    // Entries are written in code order, so cutting 20 bytes off the end damages 'C' and leaves
    // 'A' whole.
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + long(size)); };
    // A glyph whose picture claims 2000 pixels of width: more than any glyph.
    auto wide = GreyPng(2000, 24, [](int x, int) { return x & 0xFF; });
    auto rft3 = MakeRftBytes('3', false, {{0, Bytes(Header("SHIFT_JIS"))}, {'A', Image(10, 24, 'A')}});
    // Byte 8 is the size field of slot 0, the header's slot.
    Put32(rft3, 8, 0x7FFFFFFF);
    // Damage shows at one of two stages: Create refuses the file, or the font opens and only the
    // glyph of code fails. An offset of 0xFFFFFFF0 plus the picture's size would wrap to a small
    // number in 32 bits and seem to lie inside the file.
    struct SCase {
        const char* label;
        std::vector<uint8_t> bytes;
        bool createFails;
        int code;  // a code whose glyph then fails
    } const cases[] = {
        {"magic only", Bytes("rft1"), true, 0},
        {"unknown magic", lying(0, 0x39746672), true, 0},  // "rft9"
        {"not an rft", Bytes("hello world, this is no font"), true, 0},
        {"table cut before A", cut(slotA + 4), true, 0},
        {"last entry cut short", cut(good.size() - 20), false, 'C'},
        {"offset past the end", lying(slotA, uint32_t(good.size()) + 10), true, 0},
        {"size past the end", lying(slotA + 4, 0xFFFFFFF0u), true, 0},
        {"offset near 4 GiB", lying(slotA, 0xFFFFFFF0u), true, 0},
        {"entry of garbage", MakeRftBytes('1', false, {{'A', Bytes("garbage, not a picture")}}), false, 'A'},
        {"picture wider than any glyph", MakeRftBytes('1', false, {{'A', wide}}), false, 'A'},
        {"rft3 header larger than any ini", rft3, true, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A face of its own for each case keeps a header cached for one file from being used for
        // the next.
        const std::string face = "bad" + std::to_string(n++);
        m_files.files[face + "_24.rft"] = c.bytes;
        auto font = Font(face, 24);
        ASSERT_EQ(font == nullptr, c.createFails);
        if (!font) continue;
        CGlyphBitmap glyph;
        EXPECT_TRUE(font->GetGlyph(c.code, glyph));
    }
}

}  // namespace
