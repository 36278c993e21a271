/*
 * Renders an outline font into a pre-rendered font file, and prints the installed font families.
 * MakeRft walks the code ranges of the chosen format, has each available glyph drawn, turns it
 * into a PNG and hands it to a CRftWriter under its code; the output file is written only after
 * the last code. The bool results tested here are true on failure, while the two commands return
 * exit statuses.
 */
#include "font_commands.h"

#include <cstdio>

#include "base/log.h"
#include "file/file_factory.h"
#include "graphics/png_loader.h"
#include "graphics/surface.h"
#include "progress_bar.h"
#include "rft_writer.h"
#include "text/freetype_font.h"
#include "text/installed_fonts.h"
#include "text/rendered_font_file.h"

namespace velmora::font {

namespace {

// Returns 1, so that a command can report and leave in one statement.
int Error(const std::string& text) {
    std::fprintf(stderr, "velmora-font: %s\n", text.c_str());
    return 1;
}

// What the font code logs goes to stderr while the tool runs.
class CStderrLog : public ILogSink {
public:
    // The object registers itself for its whole lifetime, so it has to be created before the code
    // whose messages are wanted.
    CStderrLog() { SetLogSink(this); }
    ~CStderrLog() override { SetLogSink(nullptr); }
    // Not copyable: destroying a copy would clear the sink while the original is still meant to
    // receive messages.
    CStderrLog(const CStderrLog&) = delete;
    CStderrLog& operator=(const CStderrLog&) = delete;
    void Write(int, std::string_view text) override {
        std::fprintf(stderr, "velmora-font: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

// Ini text with the font's line metrics. They are read from the font, so Create must have
// succeeded first.
std::string HeaderText(const CFreeTypeFont& font, const CRftOptions& options) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "[FONT]\r\nCHARSET=%s\r\nSTRIKEOUT_SIZE=%d\r\nSTRIKEOUT_POSITION=%d\r\nUNDERSCORE_SIZE=%d\r\n"
                  "UNDERSCORE_POSITION=%d\r\nCOLOR_32=%d\r\n",
                  options.utf8 ? "UTF-8" : "SHIFT_JIS", font.GetStrikeoutSize(), font.GetStrikeoutTop(),
                  font.GetUnderlineSize(), font.GetUnderlineTop(), options.color ? 1 : 0);
    return text;
}

// The glyph in its cell as PNG: grey coverage, or white with the coverage
// as alpha for colour fonts. Empty for a glyph without a cell.
std::vector<uint8_t> GlyphImage(const CGlyphBitmap& glyph, bool color) {
    std::vector<uint8_t> png;
    CSurface image;
    if (glyph.advance <= 0 || glyph.cellHeight <= 0 ||
        image.Init(glyph.advance, glyph.cellHeight, color ? PIXEL_BITS_32 : PIXEL_BITS_8, 0))
        return png;
    // Colour cells are white throughout, so that scaled edges stay light.
    if (color)
        image.Fill(0x00FFFFFF);
    else
        image.Clear();
    // The bitmap covers only the inked part and is placed at (left, top) in the cell; it has to
    // lie within it, as nothing is clipped here. Source rows are pitch bytes apart, of which width
    // are used. With left 2 and x 3, a colour pixel starts at byte (2 + 3) * 4 = 20.
    for (int y = 0; y < glyph.rows; ++y) {
        const uint8_t* from = glyph.bitmap + static_cast<ptrdiff_t>(y) * glyph.pitch;
        uint8_t* to = image.GetLine(glyph.top + y);
        for (int x = 0; x < glyph.width; ++x) {
            if (!color) {
                to[glyph.left + x] = from[x];
                continue;
            }
            uint8_t* pixel = to + static_cast<ptrdiff_t>(glyph.left + x) * 4;
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = from[x];
        }
    }
    // A failed save gives the same empty result as a missing cell, so the caller leaves that code
    // without a glyph.
    if (CPng::Save(image, png, 9)) png.clear();
    return png;
}

}  // namespace

int MakeRft(const CRftOptions& options) {
    CStderrLog log;
    CFileFactory files;
    CFreeTypeFont font(files);
    // The same flag selects the font's encoding, the code ranges and the header's CHARSET. They
    // must agree, or glyphs would be stored under the wrong codes.
    font.SetEncoding(options.utf8 ? 2 : 0);
    if (font.Create(options.fontFile, 128, options.size, false, false, false))
        return Error(options.fontFile + ": cannot read it as an outline font");

    CRftWriter writer(options.format, options.utf8);
    // In rft3 the entry of code 0 holds the header text instead of a picture, which is why the
    // loop below skips code 0.
    if (options.format == '3') {
        const std::string header = HeaderText(font, options);
        writer.SetEntry(0, std::vector<uint8_t>(header.begin(), header.end()));
    }
    const auto ranges = RftCodeRanges(options.format, options.utf8);
    uint64_t total = 0;
    for (const CRftCodeRange& range : ranges) total += static_cast<uint64_t>(range.Count());
    uint64_t done = 0;
    int glyphs = 0;
    tools::CProgressBar bar("rendering");
    for (const CRftCodeRange& range : ranges) {
        // done is advanced in the loop header, so codes skipped by continue count as progress too.
        for (int code = range.first; code <= range.last; ++code, ++done) {
            if (done % 256 == 0) bar(done, total);
            CGlyphBitmap glyph;
            // A code that is skipped is not set in the writer and gets an empty entry in the
            // table.
            if (code == 0 || !font.HasGlyph(code) || font.GetGlyph(code, glyph)) continue;
            auto image = GlyphImage(glyph, options.color);
            if (image.empty()) continue;
            writer.SetEntry(code, std::move(image));
            ++glyphs;
        }
    }
    bar(total, total);
    std::string error;
    if (writer.Write(options.out, error)) return Error(error);
    std::printf("%s: %d glyphs of %d pixels, rft%c%s%s\n", options.out.c_str(), glyphs, options.size, options.format,
                options.utf8 ? " UTF-8" : "", options.color ? " colour" : "");
    return 0;
}

int ListFonts(bool monospace) {
    std::vector<std::string> names;
    if (EnumerateFonts(names, true, true, monospace, true)) return Error("fontconfig cannot list the fonts");
    for (const std::string& name : names) std::printf("%s\n", name.c_str());
    return 0;
}

}  // namespace velmora::font
