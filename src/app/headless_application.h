// A run without window or audio device on the virtual clock: each frame
// moves time by exactly one frame period, scripted input is applied at its
// frame, and the run ends after a given number of frames or at the end of
// the script.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "app/headless_input.h"
#include "graphics/render_window.h"
#include "sound/wave_writer.h"

namespace velmora {

class CHeadlessApplication : public CGameApplication, public IEngineWindow {
public:
    // frameLimit 0: no limit.
    CHeadlessApplication(uint64_t frameLimit, std::vector<SInputEvent> input);

    // Creates the engine and loads the boot script. True on failure.
    bool Create();
    // Writes everything the run plays to a WAVE file (before Create). True
    // when the file cannot be created.
    bool SetAudioDump(const std::string& path);
    // Writes the sound up to now and closes the dump. True when it failed.
    bool FinishAudioDump();

    void SetCaption(std::string_view utf8) override { m_caption = utf8; }
    void ToggleFullscreen() override { m_fullscreen = !m_fullscreen; }
    bool IsFullscreen() const override { return m_fullscreen; }
    const std::string& Caption() const { return m_caption; }

protected:
    bool PumpMessages() override;
    void Draw() override;

private:
    CSystemFpsClock m_clock;
    // Frames are composed in memory at the game size.
    CHeadlessWindow m_renderWindow;
    std::vector<SInputEvent> m_input;
    size_t m_nextInput = 0;
    std::string m_caption;
    bool m_fullscreen = false;
    std::shared_ptr<CWaveWriter> m_audioDump;
};

}  // namespace velmora
