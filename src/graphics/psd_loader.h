// Photoshop files: the merged image, or the layer records as display layers.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/display_object.h"
#include "graphics/graphic_loader.h"

namespace velmora {

class CPsdLoader : public IGraphicLoader {
public:
    using LayerRecords = std::vector<std::pair<std::string, std::shared_ptr<ILayer>>>;

    void GetExtensions(std::vector<std::string>& extensions) const override;
    bool Load(ISurface& surface, CFile& file) override;

    // Reads every layer record into a layer made by layerFactory with a
    // surface made by surfaceFactory. On failure records is emptied.
    // True on failure.
    bool LoadLayers(LayerRecords& records, int& width, int& height, CFile& file, ILayerFactory& layerFactory,
                    ISurfaceFactory& surfaceFactory);

    // Premultiplied-on-white pixels are turned back into straight colour.
    void SetMatte(bool matte) { m_matte = matte; }

private:
    bool m_matte = true;
};

}  // namespace velmora
