// What the font tests compare against: glyphs rendered by FreeType alone,
// the installed Japanese fonts found through fontconfig, and game files kept
// in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "graphics/surface.h"
#include "graphics/test_memory_file.h"
#include "support/file_bytes.h"
#include "text/font_renderer.h"

namespace velmora::test {

// The file of an installed family, "" when it is not installed.
inline std::string InstalledFontFile(const char* family) {
    FcInit();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::string path;
    FcChar8* file = nullptr;
    if (fonts && fonts->nfont > 0 && FcPatternGetString(fonts->fonts[0], FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return path;
}

inline const std::string& GothicFile() {
    static const std::string kPath = InstalledFontFile("IPAGothic");
    return kPath;
}

// A glyph as FreeType draws it by itself: coverage rows of width bytes (1-bit
// glyphs unpacked to 0 / 255), placed in a cell of advance x size.
struct SRefGlyph {
    std::vector<uint8_t> coverage;
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    unsigned index = 0;
    int At(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
};

// glyphIndex 0 renders the character's own glyph.
inline SRefGlyph FreeTypeGlyph(const std::string& path, int size, uint32_t codePoint, bool mono = false,
                               unsigned glyphIndex = 0) {
    SRefGlyph ref;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return ref;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, size * 64, 0, 0};
        FT_Request_Size(face, &request);
        const int ascent = static_cast<int>(face->ascender * face->size->metrics.y_ppem / face->units_per_EM);
        ref.index = glyphIndex ? glyphIndex : FT_Get_Char_Index(face, codePoint);
        const FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
        if (FT_Load_Glyph(face, ref.index, flags) == 0 &&
            FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            ref.width = static_cast<int>(b.width);
            ref.rows = static_cast<int>(b.rows);
            ref.left = face->glyph->bitmap_left;
            ref.top = ascent - face->glyph->bitmap_top;
            ref.advance = static_cast<int>(face->glyph->advance.x / 64);
            ref.coverage.resize(static_cast<size_t>(ref.width) * ref.rows);
            for (int y = 0; y < ref.rows; ++y)
                for (int x = 0; x < ref.width; ++x) {
                    const uint8_t* row = b.buffer + y * b.pitch;
                    ref.coverage[static_cast<size_t>(y) * ref.width + x] =
                        mono ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : row[x];
                }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ref;
}

// The pixels of a cell as 0xAARRGGBB words, row after row.
inline std::vector<uint32_t> CellPixels(const CFontRenderer::CClippedSurface& cell) {
    std::vector<uint32_t> pixels;
    if (cell.IsEmpty()) return pixels;
    const CRect& r = cell.GetRect();
    for (int y = 0; y < r.GetHeight(); ++y) {
        const uint8_t* line = cell.GetSurface()->GetLine(r.GetTop() + y);
        for (int x = 0; x < r.GetWidth(); ++x) {
            const uint8_t* p = line + (r.GetLeft() + x) * 4;
            pixels.push_back(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    }
    return pixels;
}

// Where two pictures of the same size first differ, for failure messages.
inline std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): %08X, expected %08X", static_cast<int>(i % width),
                      static_cast<int>(i / width), a[i], b[i]);
        return text;
    }
    return "";
}

// A surface factory that counts what it made.
class CCountingSurfaceFactory : public ISurfaceFactory {
public:
    std::shared_ptr<ISurface> CreateSurface() override {
        ++made;
        return std::make_shared<CSurface>();
    }
    int made = 0;
};

}  // namespace velmora::test
