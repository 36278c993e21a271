// Fonts installed on the machine, asked for by face name: the name resolves
// through fontconfig (installed_fonts.h) and FreeType draws the glyphs, also
// as 1-bit pictures (single). A character the chosen font lacks comes from
// the next font of the resolution that has it. "@name" gives the vertical
// variant: full-width characters turned to stand upright in rotated lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/font.h"
#include "text/freetype_face.h"
#include "text/installed_fonts.h"

namespace velmora {

class CSystemFont : public CFont {
public:
    // Fails only when no installed font can be opened at all.
    bool Create(std::string_view face, int charset, int size, bool bold, bool italic, bool single) override;
    bool GetGlyph(int code, CGlyphBitmap& out) override;

    // The installed family drawing the face ("" before Create).
    const std::string& GetFamily() const { return m_family; }
    bool IsMonochrome() const { return m_monochrome; }
    bool IsVertical() const { return m_vertical; }

private:
    // The face that draws the character: the chosen font, else the first
    // fallback that has it (opened when first needed).
    CFreeTypeFace& FaceFor(uint32_t codePoint);

    struct CFallback {
        CInstalledFont font;
        std::unique_ptr<CFreeTypeFace> face;
        bool failed = false;
    };

    std::unique_ptr<CFreeTypeFace> m_face;
    std::vector<CFallback> m_fallbacks;
    std::string m_family;
    bool m_monochrome = false;
    bool m_vertical = false;
    int m_spaceAdvance = 0;
    int m_fullWidthAdvance = 0;
    std::vector<uint8_t> m_buffer;
};

}  // namespace velmora
