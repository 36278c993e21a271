// Hostile outline font files of the game data: opened by CFreeTypeFont,
// drawn plainly and in vertical form, composed into glyph cells.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/input_files.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInputFiles files("f.ttf", data, size);
    CSurfaceFactory surfaces;
    for (const char* face : {"f.ttf", "@f.ttf"}) {
        CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files)}, surfaces);
        renderer.SetEncoding(2);
        if (renderer.SetFont(face, 128, 24, false, false, true, false, false)) continue;
        renderer.SetOutline(true);
        for (int code : {0x20, 0x41, 0x67, 0x3001, 0x3042, 0x30FC, 0x6F22, 0xFFFD})
            renderer.GetGlyph(code, 0xFFFFFF, 0x000000, 0x404040);
    }
    return 0;
}
