// The `var` function "get_layer_info": a layer's place, size and look as
// variables, for one layer or for the whole tree.
#pragma once

#include <string>

#include "layer/velmora_layer.h"
#include "script/script_block.h"
#include "script/velmora_variables.h"

namespace velmora {

// With "id": the values of that layer under name (nothing when there is no
// such layer). Without: every layer of the tree in id order, keyed by id
// when "style" is "map", else by position, and name.size.
void WriteLayerInfo(const CVelmoraLayer& root, CVelmoraVariables& vars, const std::string& name,
                    const CScriptBlock& block);

}  // namespace velmora
