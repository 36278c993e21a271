/*
 * Makes new loader objects on each call, so calling AddPictureLoaders twice on one list adds every
 * format twice despite AddLoader's duplicate test.
 */
#include "graphics/picture_loaders.h"

#include "graphics/jpg_loader.h"
#include "graphics/png_loader.h"
#include "graphics/psd_loader.h"

namespace velmora {

std::vector<std::shared_ptr<IGraphicLoader>> PictureLoaders() {
    return {std::make_shared<CPng>(), std::make_shared<CJpg>(), std::make_shared<CPsdLoader>()};
}

void AddPictureLoaders(CGraphicLoaders& loaders) {
    for (auto& loader : PictureLoaders()) loaders.AddLoader(std::move(loader));
}

}  // namespace velmora
