/*
 * Opens a scalable outline face with FreeType and turns its characters into 8-bit or 1-bit bitmaps
 * placed in a character cell. OpenMemory and OpenFile drop the former face, load the new one and
 * end in Open, which fixes the size and ascent that the line metrics and glyph positions are
 * measured from. Render loads an outline, applies the synthetic styles, checks its extent,
 * rasterises it and clips it into the cell; for upright text it takes the vertical form from
 * HarfBuzz and turns the cell. Advance and Render share the face's one glyph slot, so each load
 * overwrites the last.
 */
#include "text/freetype_face.h"

#include <algorithm>
#include <cstddef>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

namespace velmora {

namespace {

// Rounds 26.6 fixed point to the nearest pixel: 95 gives 1, 96 gives 2 and -40 gives -1.
int RoundPixels(FT_Pos value26d6) { return static_cast<int>((value26d6 + 32) >> 6); }

}  // namespace

CFreeTypeFace::~CFreeTypeFace() { Close(); }

// Goes from user to used: the shaper holds a reference to the face, the face belongs to the
// library, and FreeType reads from the bytes until the face is gone. Cleared pointers make a
// second call harmless.
void CFreeTypeFace::Close() {
    if (m_shaper) hb_font_destroy(m_shaper);
    m_shaper = nullptr;
    if (m_face) FT_Done_Face(m_face);
    m_face = nullptr;
    if (m_library) FT_Done_FreeType(m_library);
    m_library = nullptr;
    m_bytes.reset();
    m_size = 0;
    m_ascent = 0;
}

bool CFreeTypeFace::OpenMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, int index, int size,
                               std::string& error) {
    // The parameter holds its own reference, so reopening the same bytes works although Close lets
    // go of the member.
    Close();
    if (!bytes || bytes->empty()) {
        error = "empty font file";
        return true;
    }
    if (FT_Init_FreeType(&m_library) != 0) {
        m_library = nullptr;
        error = "FreeType did not start";
        return true;
    }
    // Kept before the face is made, because FreeType does not copy the memory it is given.
    m_bytes = std::move(bytes);
    if (FT_New_Memory_Face(m_library, m_bytes->data(), static_cast<FT_Long>(m_bytes->size()), index, &m_face) != 0) {
        // Cleared so that Close does not release a face that was not made.
        m_face = nullptr;
        error = "not a font FreeType can read";
        Close();
        return true;
    }
    return Open(size, error);
}

bool CFreeTypeFace::OpenFile(const std::string& path, int index, int size, std::string& error) {
    Close();
    if (FT_Init_FreeType(&m_library) != 0) {
        m_library = nullptr;
        error = "FreeType did not start";
        return true;
    }
    if (FT_New_Face(m_library, path.c_str(), index, &m_face) != 0) {
        m_face = nullptr;
        error = "cannot open " + path;
        Close();
        return true;
    }
    return Open(size, error);
}

bool CFreeTypeFace::Open(int size, std::string& error) {
    // Bitmap-only faces have no outlines to scale to the asked size.
    if (!FT_IS_SCALABLE(m_face) || m_face->units_per_EM == 0) {
        error = "not a scalable outline font";
        Close();
        return true;
    }
    FT_Size_RequestRec request{};
    // A cell request fits ascender minus descender, not the em, to the height. With 1000 units per
    // em, ascender 900 and descender -300, size 24 gives an em of 1000 * 24 / 1200 = 20 pixels.
    // Width 0 means the same scale as the height.
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.width = 0;
    request.height = static_cast<FT_Long>(size) * 64;
    if (size <= 0 || FT_Request_Size(m_face, &request) != 0) {
        error = "the font cannot be scaled to " + std::to_string(size) + " pixels";
        Close();
        return true;
    }
    m_size = size;
    // With ascender 900, 20 pixels per em and 1000 units this is 18. The product is taken in 64
    // bits so that it cannot overflow.
    m_ascent =
        static_cast<int>(static_cast<int64_t>(m_face->ascender) * m_face->size->metrics.y_ppem / m_face->units_per_EM);
    return false;
}

CFont::CLineMetrics CFreeTypeFace::LineMetrics() const {
    CFont::CLineMetrics lines;
    if (!m_face) return lines;
    const FT_Fixed scale = m_face->size->metrics.y_scale;
    // At least one pixel, so that a thin line does not vanish at small sizes.
    const int underlineSize = std::clamp(RoundPixels(FT_MulFix(m_face->underline_thickness, scale)), 1, m_size);
    lines.underlineSize = underlineSize;
    // Font positions count upward from the baseline, and FreeType gives the middle of the
    // underline. With ascent 18, position -2 and thickness 2 the top is 18 + 2 - 1 = 19.
    lines.underlineTop = m_ascent - RoundPixels(FT_MulFix(m_face->underline_position, scale)) - underlineSize / 2;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF.
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        lines.strikeoutSize = std::clamp(RoundPixels(FT_MulFix(os2->yStrikeoutSize, scale)), 1, m_size);
        // The table gives the top edge of the strikeout, so no half thickness is taken off.
        lines.strikeoutTop = m_ascent - RoundPixels(FT_MulFix(os2->yStrikeoutPosition, scale));
    } else {
        // Without the table: through the middle of lower-case letters.
        lines.strikeoutSize = underlineSize;
        lines.strikeoutTop = m_ascent - m_ascent / 3;
    }
    // Both tops are held between 0 and the last row, so each line starts inside the cell.
    lines.underlineTop = std::clamp(lines.underlineTop, 0, std::max(m_size - 1, 0));
    lines.strikeoutTop = std::clamp(lines.strikeoutTop, 0, std::max(m_size - 1, 0));
    return lines;
}

bool CFreeTypeFace::HasChar(uint32_t codePoint) const { return m_face && FT_Get_Char_Index(m_face, codePoint) != 0; }

int CFreeTypeFace::Advance(uint32_t codePoint) {
    if (!m_face) return -1;
    const FT_UInt index = FT_Get_Char_Index(m_face, codePoint);
    // Glyph 0 stands for a character the face lacks. Loading without hinting matches what Render
    // does for grey glyphs.
    if (index == 0 || FT_Load_Glyph(m_face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return -1;
    return static_cast<int>(m_face->glyph->advance.x / 64);
}

unsigned CFreeTypeFace::VerticalGlyph(uint32_t codePoint, unsigned glyph) {
    // Made at the first vertical character and kept until Close.
    if (!m_shaper) {
        m_shaper = hb_ft_font_create_referenced(m_face);
        if (!m_shaper) return glyph;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_codepoints(buffer, &codePoint, 1, 0, 1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
    // Fills in just what is still unset, here the script; the direction and language above stay.
    hb_buffer_guess_segment_properties(buffer);
    hb_feature_t features[2];
    hb_feature_from_string("vert", -1, &features[0]);
    hb_feature_from_string("vrt2", -1, &features[1]);
    hb_shape(m_shaper, buffer, features, 2);
    unsigned count = 0;
    // After shaping, the codepoint field holds a glyph index and no longer a character.
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    // A character that shapes into several glyphs keeps its own glyph.
    if (count == 1 && infos[0].codepoint != 0) glyph = infos[0].codepoint;
    hb_buffer_destroy(buffer);
    return glyph;
}

bool CFreeTypeFace::Render(uint32_t codePoint, bool upright, bool monochrome, CGlyphBitmap& out,
                           std::vector<uint8_t>& buffer) {
    if (!m_face) return true;
    // A character the face lacks gets index 0 and is drawn as the face's missing-glyph picture;
    // HasChar tells beforehand.
    unsigned glyph = FT_Get_Char_Index(m_face, codePoint);
    if (upright && glyph != 0) glyph = VerticalGlyph(codePoint, glyph);
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
    if (FT_Load_Glyph(m_face, glyph, flags) != 0) return true;
    FT_GlyphSlot slot = m_face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
    // Emboldening also widens the advance, so the advance is read further down.
    if (m_synthetic.embolden) FT_GlyphSlot_Embolden(slot);
    if (m_synthetic.shear != 0) {
        // x becomes x + shear * y: with a shear of 0x4000, a quarter, a point 20 pixels above the
        // baseline moves 5 to the right.
        FT_Matrix shear{0x10000, m_synthetic.shear, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    // The outline's extent tells the bitmap's size before it is allocated.
    FT_BBox box;
    // The control box includes the curves' control points, so it is never smaller than the
    // outline, and it needs no curve solving.
    FT_Outline_Get_CBox(&slot->outline, &box);
    if ((box.xMax - box.xMin) / 64 > kMaxGlyphSide || (box.yMax - box.yMin) / 64 > kMaxGlyphSide) return true;
    const int64_t advance = slot->advance.x / 64;
    if (advance < 0 || advance > kMaxGlyphSide) return true;
    if (FT_Render_Glyph(slot, monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return true;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (mono != monochrome || (!mono && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256)))
        return true;
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    // The pitch must cover a whole row: 10 pixels at 1 bit need 2 bytes. This also turns away a
    // negative pitch, where rows run bottom up.
    if (width > kMaxGlyphSide || rows > kMaxGlyphSide || bitmap.pitch < (mono ? (width + 7) / 8 : width)) return true;

    // Nothing is written to out before this point, so the failures above leave it as it was.
    out = CGlyphBitmap();
    out.advance = static_cast<int>(advance);
    out.cellHeight = m_size;
    out.left = slot->bitmap_left;
    // bitmap_top counts up from the baseline: with ascent 18 and bitmap_top 15 the picture starts
    // at row 3.
    out.top = m_ascent - slot->bitmap_top;
    out.width = width;
    out.rows = rows;
    out.bytesPerPixel = 1;
    out.monochrome = mono;
    // A bitmap that starts above or left of the cell moves into it.
    StoreClipped(bitmap.buffer, bitmap.pitch, out, buffer);
    if (upright) TurnCellCounterClockwise(out, buffer);
    return false;
}

void TurnCellCounterClockwise(CGlyphBitmap& glyph, std::vector<uint8_t>& buffer) {
    const int oldAdvance = glyph.advance;
    const int height = glyph.cellHeight;
    const int w = glyph.width;
    const int r = glyph.rows;
    // For advance 12 in a cell of height 24 the shift is 6. A glyph with left 1 and width 10 then
    // gets top 6 + 12 - 1 - 10 = 7, which is the shift plus its old right margin of 1.
    const int shift = (height - oldAdvance) / 2;
    // A separate vector, because the glyph's bitmap may lie in buffer itself and is read
    // throughout the loop.
    std::vector<uint8_t> turned;
    int pitch = 0;
    // An empty glyph such as a space skips the pixels but still gets its new metrics below.
    if (glyph.bitmap && w > 0 && r > 0) {
        // New pixel (x, y) shows old pixel (w - 1 - y, x).
        pitch = glyph.monochrome ? (r + 31) / 32 * 4 : r * glyph.bytesPerPixel;
        // Rows of 1-bit pictures are padded to 4 bytes, so 40 new columns take 8 bytes. Zero
        // filling matters because the loop only sets bits.
        turned.assign(static_cast<size_t>(pitch) * w, 0);
        const int bpp = glyph.bytesPerPixel;
        for (int y = 0; y < w; ++y) {
            const int oldX = w - 1 - y;
            for (int x = 0; x < r; ++x) {
                const uint8_t* row = glyph.bitmap + static_cast<ptrdiff_t>(x) * glyph.pitch;
                if (glyph.monochrome) {
                    // The highest bit is the leftmost pixel: column 10 is byte 1, mask 0x20.
                    if (row[oldX >> 3] & (0x80 >> (oldX & 7)))
                        turned[static_cast<size_t>(y) * pitch + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
                } else {
                    std::copy_n(row + static_cast<ptrdiff_t>(oldX) * bpp, bpp,
                                turned.begin() + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bpp);
                }
            }
        }
    }
    CGlyphBitmap result = glyph;
    result.advance = height;
    result.cellHeight = height;
    result.left = glyph.top;
    result.top = shift + oldAdvance - glyph.left - w;
    result.width = r;
    result.rows = w;
    std::vector<uint8_t> stored;
    StoreClipped(turned.empty() ? nullptr : turned.data(), pitch, result, stored);
    // The old pixels may go now that the turned copy is complete. The pointer is then taken from
    // buffer, so it holds until buffer next changes.
    buffer.swap(stored);
    result.bitmap = buffer.empty() ? nullptr : buffer.data();
    glyph = result;
}

}  // namespace velmora
