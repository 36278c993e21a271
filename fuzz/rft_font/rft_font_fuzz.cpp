// Hostile .rft files: the entry table, the rft3 header and the glyph
// pictures read by CRenderedFont and composed into glyph cells.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/input_files.h"
#include "graphics/graphic_loader.h"
#include "graphics/jpg_loader.h"
#include "graphics/png_loader.h"
#include "graphics/psd_loader.h"
#include "text/font_renderer.h"
#include "text/rendered_font.h"
#include "text/rendered_font_file.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInputFiles files("f_24.rft", data, size);
    CGraphicLoaders loaders(files);
    loaders.AddLoader(std::make_shared<CPng>());
    loaders.AddLoader(std::make_shared<CJpg>());
    loaders.AddLoader(std::make_shared<CPsdLoader>());
    CSurfaceFactory surfaces;
    for (int encoding : {0, 2}) {
        // Each file name's rft3 charset is remembered; every input is new.
        CRenderedFontFile::ClearHeaderCache();
        CFontRenderer renderer({std::make_shared<CRenderedFont>(loaders, files)}, surfaces);
        renderer.SetEncoding(encoding);
        if (renderer.SetFont("f", 128, 24, false, false, true, true, false)) continue;
        renderer.SetShadow(true);
        renderer.SetOutline(true);
        for (int code : {0x20, 0x21, 0x41, 0x7E, 0xA1, 0x8140, 0x82A0, 0x3000, 0x3042, 0xFFFF})
            renderer.GetGlyph(code, 0xFFFFFF, 0x000000, 0x808080);
    }
    return 0;
}
