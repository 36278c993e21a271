// The font sources of a message layer's font renderer, in the order they
// are tried: the game's outline font files, its pre-rendered .rft fonts,
// then the installed fonts.
#pragma once

#include <memory>
#include <vector>

#include "file/file_factory.h"
#include "graphics/graphic_loader.h"
#include "text/font.h"

namespace velmora {

// files and loaders must outlive the sources.
std::vector<std::shared_ptr<CFont>> MakeFontSources(IFileFactory& files, CGraphicLoaders& loaders);

}  // namespace velmora
