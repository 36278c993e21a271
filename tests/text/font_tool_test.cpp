// velmora-font run as a game maker runs it: the .rft files it writes in
// every format read back by the engine, glyph by glyph against FreeType;
// the font listing; its errors.
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/wait.h>

#include "font_test_util.h"
#include "support/temp_current_dir.h"
#include "text/rendered_font.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Runs the built velmora-font program through a shell in a temporary directory and judges it by
// exit status, printed text and the files it leaves. Tool gathers standard output and sends error
// text to tool.err, which Errors reads, so Errors tells about the latest run. The format test
// closes the loop: the tool writes a .rft, CRenderedFont opens it, and its pixels are compared
// with those FreeType renders from the same font file.
class FontToolTest : public ::testing::Test {
protected:
    // Runs velmora-font with args; the exit status, stdout in out.
    int Tool(const std::string& args, std::string* out = nullptr) {
        const std::string command =
            std::string(VELMORA_BINARY_DIR) + "/tools/font/velmora-font " + args + " 2>tool.err";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        std::string text;
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        // Comes after reading to the end of the pipe; closing earlier could cut off a tool still
        // writing.
        const int status = pclose(pipe);
        if (out) *out = text;
        // A tool killed by a signal has no exit status; -1 keeps it apart from the statuses 0, 1
        // and 2 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Errors() { return ReadText("tool.err"); }

    CTempCurrentDir m_dir{"velmora_font_tool_"};
};

struct SFormatCase {
    const char* options;
    int encoding;
    int kana;  // あ as the game's code
    bool color;
};

TEST_F(FontToolTest, EveryFormatItWritesTheEngineReadsGlyphForGlyph) {
    ASSERT_FALSE(GothicFile().empty());
    const SFormatCase cases[] = {
        {"--format rft0", 0, 0x82A0, false},          {"--format rft1", 0, 0x82A0, false},
        {"--format rft2", 0, 0x82A0, true},           {"", 0, 0x82A0, false},  // rft3, Shift_JIS
        {"--charset utf-8 --color", 2, 0x3042, true},
    };
    constexpr int kSize = 12;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // A new name per case, f0, f1 and so on, keeps a case from reading the file of the one
        // before. The suffix _12 is the size under which Create looks for the face.
        const std::string face = "f" + std::to_string(n++);
        std::string out;
        ASSERT_EQ(Tool("rft " + face + "_12.rft '" + GothicFile() + "' --size 12 " + c.options, &out), 0) << Errors();
        EXPECT_NE(out.find(" glyphs of 12 pixels"), std::string::npos) << out;
        CFileFactory files;
        CGraphicLoaders loaders(files);
        loaders.AddLoader(std::make_shared<CPng>());
        CRenderedFont font(loaders, files);
        font.SetEncoding(c.encoding);
        ASSERT_FALSE(font.Create(face, 128, kSize, false, false, false));
        EXPECT_EQ(font.IsColor(), c.color);
        for (auto [code, unicode] : {std::pair{int('A'), 0x41u}, std::pair{c.kana, 0x3042u}}) {
            SCOPED_TRACE(code);
            CGlyphBitmap glyph;
            ASSERT_FALSE(font.GetGlyph(code, glyph));
            const SRefGlyph ref = FreeTypeGlyph(GothicFile(), kSize, unicode);
            ASSERT_EQ(glyph.advance, ref.advance);
            ASSERT_EQ(glyph.cellHeight, kSize);
            const int bpp = c.color ? 4 : 1;
            ASSERT_EQ(glyph.bytesPerPixel, bpp);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < ref.advance; ++x) {
                    // Cell coordinates are moved into the reference bitmap; outside it the cell
                    // must be 0. With left 1, cell column 0 gives rx = -1 and so expects 0.
                    const int rx = x - ref.left, ry = y - ref.top;
                    const int want = rx >= 0 && ry >= 0 && rx < ref.width && ry < ref.rows ? ref.At(rx, ry) : 0;
                    // The last byte of a pixel holds the coverage: offset 0 with one byte per
                    // pixel, offset 3, the alpha, with four.
                    ASSERT_EQ(glyph.bitmap[y * glyph.pitch + x * bpp + bpp - 1], want) << x << "," << y;
                    if (c.color) {
                        // The first channel stays 255 even where alpha is 0, so coverage does not
                        // darken it.
                        ASSERT_EQ(glyph.bitmap[y * glyph.pitch + x * 4], 255);
                    }
                }
        }
        // Characters the font lacks have no entry (U+E000 is private use).
        CGlyphBitmap glyph;
        if (c.encoding == 2) {
            EXPECT_TRUE(font.GetGlyph(0xE000, glyph));
        }
    }
}

TEST_F(FontToolTest, ListPrintsTheFamiliesScriptsGet) {
    std::string all, fixed;
    ASSERT_EQ(Tool("list", &all), 0) << Errors();
    ASSERT_EQ(Tool("list --monospace", &fixed), 0) << Errors();
    EXPECT_NE(all.find("IPAゴシック\n"), std::string::npos) << all;
    EXPECT_NE(all.find("IPA Pゴシック\n"), std::string::npos) << all;
    // The proportional family must vanish with --monospace; neither name is part of the other, so
    // the searches cannot mix them up.
    EXPECT_EQ(fixed.find("IPA Pゴシック\n"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find("IPAゴシック\n"), std::string::npos) << fixed;
}

TEST_F(FontToolTest, MistakesAreReportedWithTheUsage) {
    struct SCase {
        std::string args;
        int status;
        const char* message;
    } const cases[] = {
        {"", 2, "no command given"},
        {"rft out.rft font.ttf", 2, "rft needs --size"},
        {"rft out.rft font.ttf --size 0", 2, "--size must be a number of pixels from 1 to 255"},
        {"rft out.rft font.ttf --size 256", 2, "--size must be"},
        {"rft out.rft font.ttf --size 12 --charset utf-8 --format rft1", 2, "--charset utf-8 needs the format rft3"},
        {"rft out.rft font.ttf --size 12 --format rft0 --color", 2, "rft0 has no colour glyphs"},
        {"rft out.rft font.ttf --size 12 --format rft4", 2, "--format must be"},
        {"rft out.rft --size 12", 2, "rft needs OUT.rft and FONTFILE"},
        {"rft out.rft missing.ttf --size 12", 1, "missing.ttf: cannot read it as an outline font"},
        {"rft out.rft noise.ttf --size 12", 1, "font noise.ttf: not a font FreeType can read"},
        {"draw", 2, "unknown command draw"},
    };
    // Status 2 goes with mistakes on the command line, found even though font.ttf does not exist;
    // status 1 goes with a font file that cannot be used.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        WriteBytes("noise.ttf", std::vector<uint8_t>(100, 'x'));
        EXPECT_EQ(Tool(c.args), c.status);
        EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
    }
    EXPECT_FALSE(std::filesystem::exists("out.rft"));
}

}  // namespace
