/*
 * Makes three new font objects on each call, so renderers given separate lists do not share a
 * current face.
 */
#include "text/font_sources.h"

#include "text/freetype_font.h"
#include "text/rendered_font.h"
#include "text/system_font.h"

namespace velmora {

std::vector<std::shared_ptr<CFont>> MakeFontSources(IFileFactory& files, CGraphicLoaders& loaders) {
    return {std::make_shared<CFreeTypeFont>(files), std::make_shared<CRenderedFont>(loaders, files),
            std::make_shared<CSystemFont>()};
}

}  // namespace velmora
