// Pictures on any bytes: the PNG, JPEG and PSD loaders each try the input,
// as a picture named without its extension is tried by the engine.
#include <cstdint>
#include <memory>

#include "common/input_files.h"
#include "graphics/graphic_loader.h"
#include "graphics/jpg_loader.h"
#include "graphics/png_loader.h"
#include "graphics/psd_loader.h"
#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::CInputFiles files("input", data, size);
    velmora::CGraphicLoaders loaders(files);
    loaders.AddLoader(std::make_shared<velmora::CPng>());
    loaders.AddLoader(std::make_shared<velmora::CJpg>());
    loaders.AddLoader(std::make_shared<velmora::CPsdLoader>());
    velmora::CSurface surface;
    (void)loaders.LoadFile(surface, "input");
    return 0;
}
