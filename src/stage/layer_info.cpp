/*
 * Turns the state of layers into script variables. WriteLayerInfo picks the nodes and the prefix
 * of the variable names, and WriteValues writes one node's values below that prefix.
 */
#include "stage/layer_info.h"

#include <cstdint>

namespace velmora {

namespace {

// 16.16 back to the script's percent, rounded so that what lyprop set reads
// back the same.
int ScaleToPercent(int scale) {
    // 33 percent is stored as 21626 when cut to 16.16; 2162600 + 32768 over 65536 gives 33 again,
    // where plain division gives 32. The half takes the sign of scale because division cuts toward
    // zero.
    return static_cast<int>((int64_t(scale) * 100 + (scale < 0 ? -32768 : 32768)) / 65536);
}

void WriteValues(const CVelmoraLayer& node, CVelmoraVariables& vars, const std::string& prefix) {
    const std::shared_ptr<IDisplayObject> content = node.GetBackContent();
    // A node without content sets nothing here, yet in the whole-tree form it still gets its ".id"
    // and counts in the size.
    if (!content) return;
    const IDisplayObject& object = *content;
    vars.SetInt(prefix + ".left", object.GetX());
    vars.SetInt(prefix + ".top", object.GetY());
    vars.SetInt(prefix + ".width", object.GetWidth());
    vars.SetInt(prefix + ".height", object.GetHeight());
    vars.SetInt(prefix + ".alpha", object.GetAlpha());
    vars.SetInt(prefix + ".xscale", ScaleToPercent(object.GetXScale()));
    vars.SetInt(prefix + ".yscale", ScaleToPercent(object.GetYScale()));
    vars.SetInt(prefix + ".rotate", object.GetRotate());
    vars.SetInt(prefix + ".layermode", object.GetLayerMode());
    vars.SetInt(prefix + ".visible", object.IsVisible() ? 1 : 0);
}

}  // namespace

void WriteLayerInfo(const CVelmoraLayer& root, CVelmoraVariables& vars, const std::string& name,
                    const CScriptBlock& block) {
    if (block.Has("id")) {
        const std::string id(block.Get("id"));
        if (auto node = id.empty() ? nullptr : root.FindChild(id)) WriteValues(*node, vars, name);
        return;
    }
    CVelmoraLayer::LayerMap layers;
    root.CollectLayers({}, layers);
    const bool map = block.Get("style") == "map";
    int position = 0;
    for (const auto& [id, node] : layers) {
        // For name "l" the first layer "a" becomes "l.a.left" with style "map", otherwise
        // "l.0.left".
        const std::string prefix = name + "." + (map ? id : std::to_string(position));
        vars.SetString(prefix + ".id", id);
        WriteValues(*node, vars, prefix);
        ++position;
    }
    vars.SetInt(name + ".size", position);
}

}  // namespace velmora
