/*
 * Plays a movie into one layer, from a source that decodes either in step with the caller or on a
 * thread. Play opens the source, and Advance takes the pictures that are due by a clock started at
 * the first one. Render uploads the newest picture if it changed and draws it fitted to the
 * window. m_hasPicture says that m_current can be shown, m_pictureChanged that the surface is
 * behind it. Advance also ends the movie, so a call to Update or Render may close it.
 */
#include "video/ds_video.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "stage/stage.h"
#include "video/movie_rect.h"

namespace velmora {

namespace {

// Timestamps stored in whole ms would make a picture late by a frame.
constexpr double kDueTolerance = 1.0;

std::string DisplayName(const std::string& name) {
    return platform::IsValidUtf8(name) ? name : platform::ToUtf8(name, 0);
}

}  // namespace

CDsVideo::CDsVideo(std::shared_ptr<CGraphicRenderer> renderer, ILayerFactory* layers, ISurfaceFactory* surfaces,
                   SOptions options)
    : m_renderer(std::move(renderer)), m_layers(layers), m_surfaces(surfaces), m_options(options) {}

CDsVideo::~CDsVideo() { Close(); }

std::unique_ptr<IMoviePlayer> CDsVideo::Create(CStage& stage, IMovieSoundSink* sound) {
    SOptions options;
    // With a virtual clock the synchronous source is used, so pictures do not depend on a thread's
    // timing.
    options.synchronous = platform::IsVirtualClock();
    options.sound = sound;
    return std::make_unique<CDsVideo>(stage.GetRenderer(), stage.GetLayerFactory(), stage.GetSurfaceFactory(), options);
}

bool CDsVideo::Play(const std::string& file) {
    // The running movie ends even when the new one turns out not to exist.
    Close();
    m_name = DisplayName(file);
    std::optional<std::string> path;
    // A name that is not confined gets no path and is reported like a missing file.
    if (platform::IsConfinedName(m_name)) path = platform::ResolveDataPath(file);
    std::error_code code;
    // With the error code given, a failing file query counts as not found instead of throwing.
    if (!path || !std::filesystem::is_regular_file(*path, code)) {
        Log(1, "movie \"%s\": not found in the game folder", m_name.c_str());
        return true;
    }
    if (m_options.synchronous) {
        auto source = std::make_unique<CSyncMovieSource>(ClientWidth(), ClientHeight(), m_options.sound);
        std::string error;
        if (source->Open(*path, error)) {
            Log(1, "movie \"%s\": %s", m_name.c_str(), error.c_str());
            return true;
        }
        m_source = std::move(source);
    } else {
        // Nothing is reported here if opening fails; Advance learns of it from IsFinished and logs
        // it.
        m_source = std::make_unique<CThreadedMovieSource>(*path, ClientWidth(), ClientHeight(), m_options.sound,
                                                          m_options.queueLength);
    }
    // Layer and surface are kept from one movie to the next.
    if (!m_layer && m_layers) m_layer = m_layers->CreateLayer();
    if (!m_surface && m_surfaces) m_surface = m_surfaces->CreateSurface();
    // The first picture's clock starts when it is there.
    Advance();
    return false;
}

void CDsVideo::SetMixer(CMixer* mixer) {
    // The source and the options still point to the old sound object, so playback must end before
    // that object is replaced.
    Close();
    m_mixerSound = mixer ? std::make_unique<CMixerMovieSound>(*mixer) : nullptr;
    m_options.sound = m_mixerSound.get();
}

void CDsVideo::Close() {
    // The decoder stops first: nothing writes sound after this.
    m_source.reset();
    if (m_options.sound) m_options.sound->Stop();
    m_clockStarted = false;
    m_hasPicture = false;
    m_pictureChanged = false;
}

void CDsVideo::Reposition() {
    if (m_source) m_source->SetClientSize(ClientWidth(), ClientHeight());
}

void CDsVideo::Update() { Advance(); }

void CDsVideo::Advance() {
    if (!m_source) return;
    const uint64_t now = platform::TimeUnits();
    double next = 0;
    if (!m_clockStarted && m_source->PeekNext(next)) {
        // Set back by the first picture's time, so that it is due at once: at 500 ms the start
        // lies 512000 units before now, and elapsed begins at 500.
        m_start = now - uint64_t(next * 1024.0);
        m_clockStarted = true;
        if (m_options.sound) m_options.sound->Start(next);
    }
    const double elapsed = m_clockStarted ? double(now - m_start) / 1024.0 : 0;
    // Each picture taken replaces the one before, so late ones are skipped: with times 0, 40 and
    // 80 at 85 ms, only 80 is shown. The tolerance lets 40 through at 39.
    while (m_clockStarted && m_source->PeekNext(next) && next <= elapsed + kDueTolerance) {
        m_source->TakeNext(m_current);
        m_hasPicture = m_pictureChanged = true;
    }
    if (m_options.sound) m_options.sound->Update();
    std::string problem;
    // A finished source may still have pictures queued, and these are played first. A last picture
    // at 1000 lasting 40 then holds the movie open until 1040.
    if (!m_source->IsFinished(problem) || m_source->PeekNext(next)) return;
    // The last picture stays for its own time before the movie ends.
    if (m_hasPicture && elapsed < m_current.time + m_current.duration) return;
    if (!problem.empty()) Log(1, "movie \"%s\": %s", m_name.c_str(), problem.c_str());
    // Drops the source, so later calls to Advance return at once.
    Close();
}

CRect CDsVideo::GetPictureRect() const {
    return ComputeMovieRect(ClientWidth(), ClientHeight(), m_source ? m_source->GetAspect() : 0.0f);
}

void CDsVideo::Upload() {
    m_pictureChanged = false;
    ISurface& surface = *m_surface;
    // Init runs only when size or format differs; pictures of equal size reuse the surface.
    if ((surface.GetWidth() != m_current.width || surface.GetHeight() != m_current.height ||
         surface.GetPixelBits() != PIXEL_BITS_24) &&
        surface.Init(m_current.width, m_current.height, PIXEL_BITS_24, 0))
        return;
    surface.Lock();
    // A pixel takes four bytes here despite the format's name: 640 pixels make 2560 bytes.
    const size_t row = size_t(m_current.width) * 4;
    for (int y = 0; y < m_current.height; ++y) {
        // Asked for row by row, so the surface's lines need not follow each other in memory.
        uint8_t* line = surface.GetLine(y);
        if (!line) break;
        std::memcpy(line, m_current.pixels.data() + row * size_t(y), row);
    }
    surface.Update();
    surface.Unlock();
    // Taken again, so that what the layer made of the old pixels goes.
    m_layer->SetSurface(m_surface);
}

void CDsVideo::Render() {
    // Brings the picture up to date before drawing; this may also end the movie, and then the
    // screen is only cleared.
    Advance();
    if (!m_renderer) return;
    m_renderer->RenderStart();
    m_renderer->ClearScreen();
    if (m_hasPicture && m_layer && m_surface && m_current.width > 0 && m_current.height > 0) {
        if (m_pictureChanged) Upload();
        // Uses the window's size of this moment. A picture 640 wide in a rectangle of 1280 is
        // scaled by 2.
        const CRect rect = GetPictureRect();
        CMatrix2D matrix;
        matrix.Translate(float(rect.GetLeft()), float(rect.GetTop()));
        // Pictures made before the window changed size are stretched.
        if (rect.GetWidth() != m_current.width || rect.GetHeight() != m_current.height)
            matrix.Scale(float(rect.GetWidth()) / float(m_current.width),
                         float(rect.GetHeight()) / float(m_current.height));
        m_layer->Render(matrix, 255.0f);
    }
    m_renderer->RenderEnd();
}

}  // namespace velmora
