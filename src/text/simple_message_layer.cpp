#include "text/simple_message_layer.h"

namespace velmora {

void CSimpleMessageLayer::Show(ESceneList, bool) {
    shown_ += pending_;
    pending_.clear();
}

void CSimpleMessageLayer::ClearPage() {
    shown_.clear();
    pending_.clear();
}

}  // namespace velmora
