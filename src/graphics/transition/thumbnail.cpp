/*
 * Builds the path of a thumbnail and produces its PNG: the screenshot is cropped and scaled into a
 * fresh surface, encoded in memory and then written. Encoding comes first, so a failed encode
 * leaves the file on disk untouched.
 */
#include "graphics/transition/thumbnail.h"

#include <vector>

#include "graphics/graphic_loader.h"
#include "graphics/png_loader.h"
#include "graphics/transition/surface_scale.h"
#include "platform/file_system.h"

namespace velmora {

std::string ThumbnailPath(std::string_view saveDirectory, std::string_view name) {
    std::string relative = platform::ToSlashes(name);
    if (FileExtension(relative).empty()) relative += ".png";
    if (saveDirectory.empty()) return relative;
    std::string path(saveDirectory);
    // back() needs a non-empty string, which the return above ensures.
    if (path.back() != '/') path += '/';
    return path + relative;
}

bool WriteThumbnail(ISurface& screenshot, int sideX, int sideY, int width, int height, const std::string& path) {
    if (screenshot.GetWidth() < 1 || screenshot.GetHeight() < 1 || width < 1 || height < 1) return true;
    CSurface thumbnail;
    if (thumbnail.Init(width, height, PIXEL_BITS_24, 0)) return true;
    // Both sides come off: a screenshot 1280 wide with sideX 160 leaves 960 columns, starting at
    // 160.
    const CRect source =
        CRect::FromSize(sideX, sideY, screenshot.GetWidth() - 2 * sideX, screenshot.GetHeight() - 2 * sideY);
    ScaleSurface(screenshot, source, thumbnail, CRect::FromSize(0, 0, width, height));
    std::vector<uint8_t> png;
    png.reserve(102400);
    if (CPng::Save(thumbnail, png, -1)) return true;
    return platform::WriteFileAtomically(path, png);
}

}  // namespace velmora
