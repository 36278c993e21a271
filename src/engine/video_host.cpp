/*
 * Sets the engine's video status and keeps the skip mode for it.
 */
#include "engine/video_host.h"

#include "engine/velmora.h"

namespace velmora {

void CVideoHost::WaitForMovie(int skipMode) {
    m_engine.SetStatus(STATUS_VIDEO);
    m_engine.VideoWait().skipMode = skipMode;
}

}  // namespace velmora
