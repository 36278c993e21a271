// The frame loop shared by the windowed and the headless application:
// messages, pacing, the frame update and the draw, and the shutdown save.
#pragma once

#include <memory>
#include <string>

#include "app/fps.h"
#include "engine/velmora.h"
#include "graphics/render_window.h"

namespace velmora {

class CGameApplication {
public:
    explicit CGameApplication(IFpsClock& clock) : m_fps(clock, 60) {}
    virtual ~CGameApplication() = default;
    CGameApplication(const CGameApplication&) = delete;
    CGameApplication& operator=(const CGameApplication&) = delete;

    // Runs until the window is destroyed; the exit code.
    int Run();

    CVelmora* Engine() { return m_engine.get(); }
    // After this many frames the run ends as if the window were closed
    // (0: no limit).
    void SetFrameLimit(uint64_t frames) { m_frameLimit = frames; }
    CFps& Fps() { return m_fps; }
    uint64_t FrameCount() const { return m_frames; }
    // Writes the last composed frame as PNG. True on failure.
    bool SaveFrame(const std::string& path);
    // What made a failed start fail, in a few words (empty when unknown).
    const std::string& FailureDetail() const { return m_failureDetail; }

protected:
    // Handles every pending message; false when the loop must end at once.
    virtual bool PumpMessages() = 0;
    virtual void Update();
    virtual void Draw() = 0;

    // Makes the engine on the full stage, drawing into renderWindow.
    void CreateEngine(IEngineWindow* window, IRenderWindow* renderWindow);
    // Initialises the engine with its boot script. True on failure.
    bool StartEngine();
    // The end of the run: like closing the window.
    void PostDestroy() { m_destroyPosted = true; }
    // Saves unless the script ended.
    void OnDestroy();

    std::unique_ptr<CVelmora> m_engine;
    std::string m_failureDetail;
    CFps m_fps;
    bool m_destroyPosted = false;
    uint64_t m_frames = 0;
    uint64_t m_frameLimit = 0;
};

}  // namespace velmora
