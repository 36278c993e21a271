// Save-slot thumbnails: the captured screen without the side areas, scaled
// and written as PNG into the save directory.
#pragma once

#include <string>
#include <string_view>

#include "graphics/surface.h"

namespace velmora {

// The file a thumbnail name stands for under saveDirectory: "\" read as
// "/", ".png" added to a name without extension.
std::string ThumbnailPath(std::string_view saveDirectory, std::string_view name);

// Scales the part of screenshot inside the side areas (sideX, sideY on each
// side) to width x height and writes it atomically as PNG to path, making
// missing folders. True on failure; nothing is written for an empty
// screenshot or size.
bool WriteThumbnail(ISurface& screenshot, int sideX, int sideY, int width, int height, const std::string& path);

}  // namespace velmora
