/*
 * Carries out the video tag in one of two ways. Without an id it puts the script into a wait and
 * starts the stage's movie player; with one it loads an MJA movie into a new layer under the root.
 * The remaining queries let the executor find out when either kind is over.
 */
#include "video/video_tags.h"

#include "base/log.h"
#include "layer/mja.h"
#include "stage/layer_tags.h"
#include "stage/stage.h"

namespace velmora {

void CVideoTags::Register(const TagRegistrar& registrar) {
    registrar("video", [this](CScriptBlock& block, bool replay) { Video(block, replay); });
}

void CVideoTags::Video(CScriptBlock& block, bool replay) {
    if (block.Has("id")) {
        PlayLayer(block, replay);
        return;
    }
    // A movie that cannot play is not open, and the wait ends at once.
    m_host.WaitForMovie(block.GetInt("skip", 1));
    // A stage without a movie player skips the movie.
    if (IMoviePlayer* player = m_stage.GetMoviePlayer()) (void)player->Play(std::string(block.Get("file")));
}

bool CVideoTags::IsMovieOpen() const {
    IMoviePlayer* player = m_stage.GetMoviePlayer();
    return player && player->IsOpen();
}

void CVideoTags::CloseMovie() {
    if (IMoviePlayer* player = m_stage.GetMoviePlayer()) player->Close();
}

bool CVideoTags::IsLayerDone(const std::string& id) const {
    // An empty id names no layer and so counts as done.
    std::shared_ptr<CVelmoraLayer> node = id.empty() ? nullptr : m_stage.GetRootLayer()->FindChild(id);
    return !node || !node->IsAttachmentBusy();
}

void CVideoTags::LogFile(const CScriptBlock& block, const char* message) const {
    Log(1, "%s[%s file=\"%s\"] %s", m_stageHost.Where(block).c_str(), m_stageHost.ToUtf8(block.name).c_str(),
        m_stageHost.ToUtf8(block.Get("file")).c_str(), message);
}

void CVideoTags::PlayLayer(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    const std::string name(block.Get("file"));
    std::shared_ptr<CFile> file = m_stage.GetFileFactory().Create();
    // Open returns true on failure, so the name is tried as given and then with the extension:
    // "op", then "op.mja".
    if (!file || (file->Open(name) && file->Open(name + ".mja"))) {
        LogFile(block, "指定されたファイルは見つかりません。");
        return;
    }
    auto movie = std::make_shared<CMja>();
    std::shared_ptr<ISurface> surface = m_stage.GetSurfaceFactory()->CreateSurface();
    std::shared_ptr<ILayer> layer = m_stage.GetLayerFactory() ? m_stage.GetLayerFactory()->CreateLayer() : nullptr;
    if (!surface || !layer || movie->Open(surface, file, block.GetBool("loop", false))) {
        LogFile(block, "指定されたファイルは非対応形式です。");
        return;
    }
    layer->SetSurface(surface);
    // Puts the anchor at the centre: 320, 240 for a 640 x 480 movie.
    layer->SetAnchorX(layer->GetWidth() / 2);
    layer->SetAnchorY(layer->GetHeight() / 2);
    // The old layer of this id goes only after the new movie has opened, so a missing or
    // unsupported file leaves it in place.
    if (CLayerTags* tags = m_stage.GetLayerTags()) tags->DeleteLayer(id, replay);
    m_stage.GetRootLayer()->SetChild(id, std::make_shared<CVelmoraLayer>(m_stage.GetSurfaceManager(), layer, movie));
    // During a replay the record is left as it is.
    if (!replay) m_stageHost.ReplaceRecord(id, block);
}

}  // namespace velmora
