// The video tag: without an id a full-window movie the script waits for;
// with an id an MJA movie in an image layer of the tree.
#pragma once

#include <string>

#include "script/tag_handler.h"
#include "stage/stage_host.h"
#include "video/video_host.h"

namespace velmora {

class CStage;

class CVideoTags {
public:
    // The objects given must outlive this one.
    CVideoTags(CStage& stage, IStageHost& stageHost, IVideoHost& host)
        : m_stage(stage), m_stageHost(stageHost), m_host(host) {}

    void Register(const TagRegistrar& registrar);
    void Video(CScriptBlock& block, bool replay);

    // The full-window movie, for the executor's video status.
    bool IsMovieOpen() const;
    void CloseMovie();
    // `wait video`: over when the layer is gone or its movie has stopped.
    bool IsLayerDone(const std::string& id) const;

private:
    void PlayLayer(CScriptBlock& block, bool replay);
    void LogFile(const CScriptBlock& block, const char* message) const;

    CStage& m_stage;
    IStageHost& m_stageHost;
    IVideoHost& m_host;
};

}  // namespace velmora
