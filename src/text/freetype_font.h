// Outline fonts that come with the game: the face name is the name of a font
// file in the game data, read whole once and shared by every font that
// names it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file/file_factory.h"
#include "text/font.h"
#include "text/freetype_face.h"

namespace velmora {

class CFreeTypeFont : public CFont {
public:
    // Font files larger than this are refused.
    static constexpr size_t kMaxFontFileSize = size_t{128} << 20;

    explicit CFreeTypeFont(IFileFactory& files) : m_files(files) {}

    // Refuses single (1-bit) glyphs. "@name" asks for vertical forms; it
    // reads the file "@name", else "name".
    bool Create(std::string_view face, int charset, int size, bool bold, bool italic, bool single) override;
    bool GetGlyph(int code, CGlyphBitmap& out) override;

    const std::string& GetName() const { return m_name; }
    // Whether the face has a glyph of its own for the code (no fallback box).
    bool HasGlyph(int code) const;
    int GetAscent() const { return m_face ? m_face->Ascent() : 0; }

private:
    // The bytes of a font file, shared with any live font that read it.
    std::shared_ptr<const std::vector<uint8_t>> ReadFontFile(const std::string& name);

    IFileFactory& m_files;
    std::string m_name;
    bool m_vertical = false;
    std::unique_ptr<CFreeTypeFace> m_face;
    std::vector<uint8_t> m_buffer;
};

}  // namespace velmora
