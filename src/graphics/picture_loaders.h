// The picture formats the engine reads, in the order a name without an
// extension is tried: PNG, JPEG, PSD.
#pragma once

#include <memory>
#include <vector>

#include "graphics/graphic_loader.h"

namespace velmora {

std::vector<std::shared_ptr<IGraphicLoader>> PictureLoaders();

// Adds them to loaders.
void AddPictureLoaders(CGraphicLoaders& loaders);

}  // namespace velmora
