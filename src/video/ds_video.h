// The full-window movie player: a movie file of the game folder, decoded by
// FFmpeg, drawn scaled and centred over the whole client area through the
// renderer in use while the stage's frame rests. Pictures are decoded on a
// worker thread a few ahead; on the virtual clock of headless runs they are
// decoded when due, so a run shows the same pictures every time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/graphic_renderer.h"
#include "stage/stage_services.h"
#include "video/mixer_movie_sound.h"
#include "video/movie_source.h"

namespace velmora {

class CStage;

class CDsVideo : public IMoviePlayer {
public:
    struct SOptions {
        // Decode on the calling thread when a picture is due.
        bool synchronous = false;
        // The mixer the sound track goes to; null plays movies silent.
        IMovieSoundSink* sound = nullptr;
        // Pictures the worker decodes ahead.
        size_t queueLength = 4;
    };

    CDsVideo(std::shared_ptr<CGraphicRenderer> renderer, ILayerFactory* layers, ISurfaceFactory* surfaces,
             SOptions options);
    ~CDsVideo() override;
    CDsVideo(const CDsVideo&) = delete;
    CDsVideo& operator=(const CDsVideo&) = delete;

    // The player of a stage: synchronous on the virtual clock.
    static std::unique_ptr<IMoviePlayer> Create(CStage& stage, IMovieSoundSink* sound);

    // A name that leaves the game folder, a missing file and a file that
    // is no movie with pictures are logged and end at once.
    bool Play(const std::string& file) override;
    void SetMixer(CMixer* mixer) override;
    void Close() override;
    bool IsOpen() const override { return m_source != nullptr; }
    void Reposition() override;
    void Update() override;
    void Render() override;

    // Where the picture is drawn in the client area.
    CRect GetPictureRect() const;
    // The time of the picture on show (ms after the first); -1 for none.
    double GetPictureTime() const { return m_hasPicture ? m_current.time : -1; }

private:
    // Takes every picture that is due; closes the movie once it has ended.
    void Advance();
    void Upload();
    int ClientWidth() const { return m_renderer ? m_renderer->GetWidth() : 0; }
    int ClientHeight() const { return m_renderer ? m_renderer->GetHeight() : 0; }

    std::shared_ptr<CGraphicRenderer> m_renderer;
    ILayerFactory* m_layers;
    ISurfaceFactory* m_surfaces;
    SOptions m_options;
    // The sink made for SetMixer.
    std::unique_ptr<CMixerMovieSound> m_mixerSound;
    std::unique_ptr<IMovieSource> m_source;
    // The name as UTF-8, for the log.
    std::string m_name;
    // Clock of the movie in units of 1/1024 ms: the time of picture 0.
    uint64_t m_start = 0;
    bool m_clockStarted = false;
    SMovieFrame m_current;
    bool m_hasPicture = false;
    bool m_pictureChanged = false;
    std::shared_ptr<ILayer> m_layer;
    std::shared_ptr<ISurface> m_surface;
};

}  // namespace velmora
