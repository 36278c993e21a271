/*
 * Converts character codes between the script encodings and Unicode, tells spaces and full-width
 * characters from the rest, and copies glyph pictures into a buffer the caller owns. The two
 * converters mirror each other: both stay within U+FFFF, pass ASCII through unchanged and use 0
 * for a character that does not convert. StoreClipped is independent of them and works only on the
 * glyph and buffer it is given. No state is kept between calls.
 */
#include "text/font.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/encoding.h"
#include "base/utf8.h"
#include "platform/charset.h"

namespace velmora {

namespace {

// The bytes of a two-byte or one-byte code, lead byte first.
std::string CodeBytes(int code) {
    std::string bytes;
    if (code > 0xFF) bytes += static_cast<char>((code >> 8) & 0xFF);
    bytes += static_cast<char>(code & 0xFF);
    return bytes;
}

}  // namespace

bool IsFullWidthSpace(int code, int encoding) {
    return code == 0x3000 || (encoding == ENCODING_SJIS && code == 0x8140) ||
           (encoding == ENCODING_EUCJP && code == 0xA1A1);
}

bool IsSpaceCode(int code, int encoding) { return code == 32 || IsFullWidthSpace(code, encoding); }

uint32_t CodeToUnicode(int code, int encoding) {
    if (code <= 0 || code > 0xFFFF) return 0;
    // A lone surrogate is half a character.
    if (encoding == ENCODING_UTF8) return code >= 0xD800 && code <= 0xDFFF ? 0 : static_cast<uint32_t>(code);
    if (code < 0x80) return static_cast<uint32_t>(code);
    if (encoding != ENCODING_SJIS && encoding != ENCODING_EUCJP) return 0;
    // Hiragana A is 0x82A0 in Shift_JIS: it goes in as the bytes 82 A0 and comes back as 42 30,
    // low byte first, which the return below joins to 0x3042.
    const auto units = platform::ConvertCharset(CodeBytes(code), platform::CharsetName(encoding), "UTF-16LE");
    // One character gives one UTF-16 unit; anything else is no character.
    if (!units || units->size() != 2) return 0;
    return static_cast<uint8_t>((*units)[0]) | static_cast<uint32_t>(static_cast<uint8_t>((*units)[1])) << 8;
}

int UnicodeToCode(uint32_t codePoint, int encoding) {
    if (codePoint == 0 || codePoint > 0xFFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    if (encoding == ENCODING_UTF8 || codePoint < 0x80) return static_cast<int>(codePoint);
    if (encoding != ENCODING_SJIS && encoding != ENCODING_EUCJP) return 0;
    std::string utf8;
    AppendUtf8(utf8, codePoint);
    const auto bytes = platform::ConvertCharset(utf8, "UTF-8", platform::CharsetName(encoding));
    // A three-byte EUC-JP character does not fit a two-byte code and counts as missing. U+3042 in
    // Shift_JIS gives 82 A0, folded lead byte first into 0x82A0.
    if (!bytes || bytes->empty() || bytes->size() > 2) return 0;
    int code = 0;
    for (char c : *bytes) code = code << 8 | static_cast<uint8_t>(c);
    return code;
}

bool IsFullWidthCode(int code, int encoding) {
    if (encoding == ENCODING_SJIS) return code > 0xFF;
    // 0x8E leads the two-byte half-width katakana of EUC-JP. In Shift_JIS they are single bytes,
    // so the size test above is enough.
    if (encoding == ENCODING_EUCJP) return code > 0xFF && (code >> 8) != 0x8E;
    const auto cp = static_cast<uint32_t>(code);
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2010 && cp <= 0x2BFF) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xA960 && cp <= 0xA97F) || (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE10 && cp <= 0xFE19) || (cp >= 0xFE30 && cp <= 0xFE6F) || (cp >= 0xFF01 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6);
}

void StoreClipped(const uint8_t* bitmap, int pitch, CGlyphBitmap& glyph, std::vector<uint8_t>& out) {
    glyph.left = std::max(glyph.left, 0);
    glyph.top = std::max(glyph.top, 0);
    glyph.advance = std::max(glyph.advance, 0);
    glyph.cellHeight = std::max(glyph.cellHeight, 0);
    // left and advance must be settled first, because the room for the picture comes from them:
    // advance 20 and left 3 cut a width of 25 to 17.
    glyph.width = std::clamp(glyph.width, 0, std::max(glyph.advance - glyph.left, 0));
    glyph.rows = std::clamp(glyph.rows, 0, std::max(glyph.cellHeight - glyph.top, 0));
    // advance and cellHeight are kept, so a character without a picture still has its cell.
    if (!bitmap || glyph.width == 0 || glyph.rows == 0 || glyph.bytesPerPixel == 0) {
        glyph.width = glyph.rows = 0;
        glyph.bitmap = nullptr;
        glyph.pitch = 0;
        glyph.bytesPerPixel = 0;
        out.clear();
        return;
    }
    const int rowBytes = glyph.monochrome ? (glyph.width + 7) / 8 : glyph.width * glyph.bytesPerPixel;
    // Monochrome rows are padded to four bytes, as 1-bit bitmaps are.
    const int outPitch = glyph.monochrome ? (glyph.width + 31) / 32 * 4 : rowBytes;
    // bitmap must not point into out, which is overwritten here before the copy. A monochrome row
    // 17 pixels wide copies 3 bytes into a pitch of 4.
    out.assign(static_cast<size_t>(outPitch) * glyph.rows, 0);
    for (int y = 0; y < glyph.rows; ++y)
        std::memcpy(out.data() + static_cast<size_t>(y) * outPitch, bitmap + static_cast<ptrdiff_t>(y) * pitch,
                    rowBytes);
    glyph.bitmap = out.data();
    glyph.pitch = outPitch;
}

}  // namespace velmora
