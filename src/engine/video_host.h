// The engine's side of the video tags: the executor's video status.
#pragma once

#include "video/video_host.h"

namespace velmora {

class CVelmora;

class CVideoHost : public IVideoHost {
public:
    explicit CVideoHost(CVelmora& engine) : m_engine(engine) {}
    void WaitForMovie(int skipMode) override;

private:
    CVelmora& m_engine;
};

}  // namespace velmora
