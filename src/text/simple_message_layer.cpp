/*
 * Moves pending text to the shown page and drops both on a page break.
 */
#include "text/simple_message_layer.h"

namespace velmora {

void CSimpleMessageLayer::Show(ESceneList, bool) {
    m_shown += m_pending;
    m_pending.clear();
}

void CSimpleMessageLayer::ClearPage() {
    m_shown.clear();
    m_pending.clear();
}

}  // namespace velmora
