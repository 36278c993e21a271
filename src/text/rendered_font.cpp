/*
 * Supplies glyph bitmaps from the images of an .rft file. Create finds the file for a face and
 * size and takes over its line metrics and colour mode; GetGlyph then translates a character code,
 * opens its entry, lets the graphic loaders decode it into m_surface and converts the result into
 * m_pixels. That buffer is shared by all glyphs of the font, so a returned bitmap holds only until
 * the next GetGlyph. The bool results are true on failure.
 */
#include "text/rendered_font.h"

#include <algorithm>
#include <cstddef>

#include "base/encoding.h"
#include "base/log.h"
#include "file/ini.h"
#include "platform/charset.h"

namespace velmora {

namespace {

// The working surface takes no picture larger than a glyph can be, so a
// lying entry cannot make it allocate much.
class CGlyphSurface : public CSurface {
public:
    bool Init(int width, int height, PIXEL_BITS bits, int flags) override {
        if (width > kMaxGlyphSide || height > kMaxGlyphSide) return true;
        return CSurface::Init(width, height, bits, flags);
    }
};

// Coverage of a pixel of any surface format: grey is the value, colour
// pictures give their alpha, opaque ones their brightest channel.
uint8_t CoverageOf(const uint8_t* pixel, PIXEL_BITS bits) {
    if (bits == PIXEL_BITS_8) return pixel[0];
    if (bits == PIXEL_BITS_32) return pixel[3];
    // The remaining formats have no alpha: a pixel of 10, 200, 30 gives 200.
    return std::max({pixel[0], pixel[1], pixel[2]});
}

}  // namespace

CRenderedFont::CRenderedFont(CGraphicLoaders& loaders, IFileFactory& files)
    : m_loaders(loaders), m_files(files), m_surface(std::make_unique<CGlyphSurface>()) {}

// charset, bold and italic have no effect here. The size must fit the uint8_t m_size, hence the
// limit of 255. Members are set only after the last check, so a failed call leaves an earlier font
// usable.
bool CRenderedFont::Create(std::string_view face, int charset, int size, bool bold, bool italic, bool single) {
    if (single || face.empty() || size <= 0 || size > 255) return true;
    const std::string fileName = std::string(face) + "_" + std::to_string(size) + ".rft";
    auto file = std::make_unique<CRenderedFontFile>(m_files);
    CLineMetrics lines;
    bool color = false;
    // Only "rft3" has an entry 0, its ini header. For the older formats this fails, and the entry
    // of "A" (65) is tried to prove that the file is there.
    if (!file->OpenEntry(fileName, 0)) {
        std::vector<uint8_t> text;
        if (ReadWholeFile(*file, text, kRftHeaderLimit)) {
            Log(1, "font %s: unreadable header", platform::ToUtf8(fileName, m_encoding).c_str());
            return true;
        }
        CIni ini;
        ini.Parse(std::span<const uint8_t>(text));
        lines.strikeoutSize = ini.GetInt("FONT", "STRIKEOUT_SIZE");
        lines.strikeoutTop = ini.GetInt("FONT", "STRIKEOUT_POSITION");
        lines.underlineSize = ini.GetInt("FONT", "UNDERSCORE_SIZE");
        lines.underlineTop = ini.GetInt("FONT", "UNDERSCORE_POSITION");
        color = ini.GetBool("FONT", "COLOR_32");
    } else if (!file->OpenEntry(fileName, 65)) {
        // Without a header the colour mode follows from the magic, and the line metrics stay at
        // their defaults.
        color = file->IsColor();
    } else {
        return true;
    }
    // Lines are drawn inside the cell; a lying header cannot make them huge.
    lines.strikeoutSize = std::clamp(lines.strikeoutSize, 0, size);
    // At size 24 a thickness of 100 becomes 24 and -3 becomes 0.
    lines.underlineSize = std::clamp(lines.underlineSize, 0, size);
    m_file = std::move(file);
    m_fileName = fileName;
    m_color = color;
    m_fileUtf8 = m_file->GetVersion() == 3 && m_file->IsUtf8();
    m_size = static_cast<uint8_t>(size);
    m_lines = lines;
    return false;
}

// Codes below 0x80 are the same in both encodings; others go through Unicode if the encodings
// differ. Shift_JIS 0x82A0 becomes 0x3042 for a UTF-8 file.
int CRenderedFont::FileCode(int code) const {
    if (code < 0x80) return code;
    const int fileEncoding = m_fileUtf8 ? ENCODING_UTF8 : ENCODING_SJIS;
    if (fileEncoding == m_encoding) return code;
    return UnicodeToCode(CodeToUnicode(code, m_encoding), fileEncoding);
}

bool CRenderedFont::GetGlyph(int code, CGlyphBitmap& out) {
    if (!m_file || code <= 0) return true;
    out = CGlyphBitmap();
    out.cellHeight = m_size;
    const int fileCode = FileCode(code);
    // A file code of 0 means no counterpart and must not reach OpenEntry, which would select the
    // ini header of an "rft3" file.
    if (fileCode == 0 || m_file->OpenEntry(m_fileName, fileCode)) {
        // No format has a slot for code 32, so the space is made here, half the size rounded up:
        // 13 at size 25. It has no bitmap.
        if (code == 32) {
            out.advance = (m_size + 1) / 2;
            return false;
        }
        if (IsFullWidthSpace(code, m_encoding)) {
            out.advance = m_size;
            return false;
        }
        return true;
    }
    if (m_loaders.Load(*m_surface, *m_file)) {
        Log(2, "font %s: the glyph of code 0x%X is no image", platform::ToUtf8(m_fileName, m_encoding).c_str(),
            static_cast<unsigned>(code));
        return true;
    }
    const int width = m_surface->GetWidth();
    const int height = m_surface->GetHeight();
    const PIXEL_BITS bits = m_surface->GetPixelBits();
    const int bpp = m_color ? 4 : 1;
    // Zero-filled, so rows the surface cannot deliver stay blank.
    m_pixels.assign(static_cast<size_t>(width) * height * bpp, 0);
    m_surface->Lock();
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = m_surface->GetLine(y);
        if (!line) break;
        uint8_t* to = m_pixels.data() + static_cast<size_t>(y) * width * bpp;
        const int from = m_surface->GetBytesPerPixel();
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = line + static_cast<ptrdiff_t>(x) * from;
            if (!m_color) {
                to[x] = CoverageOf(pixel, bits);
            } else if (bits == PIXEL_BITS_8) {
                // A grey picture in a colour font: white at that coverage.
                to[4 * x] = to[4 * x + 1] = to[4 * x + 2] = 255;
                to[4 * x + 3] = pixel[0];
            } else {
                to[4 * x] = pixel[0];
                to[4 * x + 1] = pixel[1];
                to[4 * x + 2] = pixel[2];
                to[4 * x + 3] = bits == PIXEL_BITS_32 ? pixel[3] : 255;
            }
        }
    }
    m_surface->Unlock();
    // The picture's full width is the advance, so any spacing has to be part of the image.
    out.advance = width;
    out.cellHeight = height;
    out.width = width;
    out.rows = height;
    // An empty picture still succeeds, with a null bitmap.
    out.bytesPerPixel = width > 0 && height > 0 ? bpp : 0;
    out.pitch = width * bpp;
    out.bitmap = out.bytesPerPixel ? m_pixels.data() : nullptr;
    return false;
}

}  // namespace velmora
