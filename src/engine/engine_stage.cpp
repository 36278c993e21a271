/*
 * Resets the stage to two empty message layers, the unnamed one current.
 */
#include "engine/engine_stage.h"

namespace velmora {

void CMinimalStage::Reset(int) {
    layers_.clear();
    layers_["backlog"];
    layers_[""];
    current_.clear();
}

}  // namespace velmora
