// Fonts pre-rendered into .rft files: face "name" at size 24 is the file
// "name_24.rft" of the game data, one image per character.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file/file_factory.h"
#include "graphics/graphic_loader.h"
#include "graphics/surface.h"
#include "text/font.h"
#include "text/rendered_font_file.h"

namespace velmora {

class CRenderedFont : public CFont {
public:
    CRenderedFont(CGraphicLoaders& loaders, IFileFactory& files);

    // Refuses single (1-bit) glyphs.
    bool Create(std::string_view face, int charset, int size, bool bold, bool italic, bool single) override;
    bool GetGlyph(int code, CGlyphBitmap& out) override;

    const std::string& GetFileName() const { return m_fileName; }
    bool IsColor() const { return m_color; }

private:
    // The code under which the file keeps the character of code.
    int FileCode(int code) const;

    CGraphicLoaders& m_loaders;
    IFileFactory& m_files;
    std::unique_ptr<CRenderedFontFile> m_file;
    std::string m_fileName;
    bool m_color = false;
    bool m_fileUtf8 = false;
    std::unique_ptr<ISurface> m_surface;
    std::vector<uint8_t> m_pixels;
};

}  // namespace velmora
