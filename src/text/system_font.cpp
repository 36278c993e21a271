/*
 * Opens an installed font through FreeType, keeps the rest of the resolved list as fallbacks, and
 * turns character codes into glyph bitmaps. Create has to succeed before GetGlyph can deliver
 * anything; both return true for failure. GetGlyph answers spaces from advances measured in
 * Create, converts other codes to Unicode and lets FaceFor pick the face that renders them.
 */
#include "text/system_font.h"

#include "base/log.h"
#include "platform/charset.h"

namespace velmora {

bool CSystemFont::Create(std::string_view face, int charset, int size, bool bold, bool italic, bool single) {
    // The size is kept in a uint8_t further down, so 255 is the largest that survives the cast.
    if (size <= 0 || size > 255) return true;
    const bool vertical = !face.empty() && face.front() == '@';
    if (vertical) face.remove_prefix(1);
    // Face names come in the script's encoding; fontconfig speaks UTF-8.
    const std::string name = platform::ToUtf8(face, m_encoding);
    auto fonts = ResolveInstalledFont(name, charset, bold, italic);
    std::unique_ptr<CFreeTypeFace> opened;
    size_t chosen = 0;
    std::string error;
    for (; chosen < fonts.size(); ++chosen) {
        auto candidate = std::make_unique<CFreeTypeFace>();
        if (candidate->OpenFile(fonts[chosen].path, fonts[chosen].index, size, error)) {
            Log(2, "font %s: %s", fonts[chosen].path.c_str(), error.c_str());
            continue;
        }
        candidate->SetSynthetic(fonts[chosen].synthetic);
        opened = std::move(candidate);
        break;
    }
    if (!opened) {
        Log(1, "font %s: no installed font can draw it", name.c_str());
        return true;
    }
    // Members change only from here on, so a failed Create leaves an earlier font in place.
    m_face = std::move(opened);
    m_family = fonts[chosen].family;
    m_fallbacks.clear();
    for (size_t i = chosen + 1; i < fonts.size(); ++i) m_fallbacks.push_back({fonts[i], nullptr, false});
    m_monochrome = single;
    m_vertical = vertical;
    m_size = static_cast<uint8_t>(size);
    m_lines = m_face->LineMetrics();
    const int space = m_face->Advance(0x20);
    const int fullWidth = m_face->Advance(0x3000);
    // Fonts without a usable space still advance: size 25 gives (25 + 1) / 2 = 13 for the plain
    // space and 25 for the full-width one.
    m_spaceAdvance = space > 0 ? space : (size + 1) / 2;
    m_fullWidthAdvance = fullWidth > 0 ? fullWidth : size;
    return false;
}

CFreeTypeFace& CSystemFont::FaceFor(uint32_t codePoint) {
    if (m_face->HasChar(codePoint)) return *m_face;
    for (CFallback& fallback : m_fallbacks) {
        if (!fallback.face && !fallback.failed) {
            auto face = std::make_unique<CFreeTypeFace>();
            std::string error;
            if (face->OpenFile(fallback.font.path, fallback.font.index, m_size, error)) {
                // Remembered so that a file that won't open is tried once, not for each missing
                // character.
                fallback.failed = true;
                continue;
            }
            face->SetSynthetic(fallback.font.synthetic);
            fallback.face = std::move(face);
        }
        if (fallback.face && fallback.face->HasChar(codePoint)) return *fallback.face;
    }
    // No face has the character; the chosen one gets it anyway, and Render decides the outcome.
    return *m_face;
}

bool CSystemFont::GetGlyph(int code, CGlyphBitmap& out) {
    // FaceFor dereferences m_face unchecked, so this test must come first.
    if (!m_face || code <= 0) return true;
    out = CGlyphBitmap();
    out.cellHeight = m_size;
    if (code == 32) {
        out.advance = m_spaceAdvance;
        return false;
    }
    if (IsFullWidthSpace(code, m_encoding)) {
        // Turned for vertical lines, a full-width cell steps by its height.
        out.advance = m_vertical ? m_size : m_fullWidthAdvance;
        return false;
    }
    const uint32_t codePoint = CodeToUnicode(code, m_encoding);
    if (codePoint == 0) return true;
    const bool upright = m_vertical && IsFullWidthCode(code, m_encoding);
    if (FaceFor(codePoint).Render(codePoint, upright, m_monochrome, out, m_buffer)) return true;
    return out.advance < 1 || out.cellHeight < 1;
}

}  // namespace velmora
