// A run without window or audio device on the virtual clock: each frame
// moves time by exactly one frame period, scripted input is applied at its
// frame, and the run ends after a given number of frames or at the end of
// the script.
#pragma once

#include <vector>

#include "app/game_application.h"
#include "graphics/render_window.h"
#include "app/headless_input.h"

namespace velmora {

class CHeadlessApplication : public CGameApplication, public IEngineWindow {
public:
    // frameLimit 0: no limit.
    CHeadlessApplication(uint64_t frameLimit, std::vector<SInputEvent> input);

    // Creates the engine and loads the boot script. True on failure.
    bool Create();

    void SetCaption(std::string_view utf8) override { caption_ = utf8; }
    void ToggleFullscreen() override { fullscreen_ = !fullscreen_; }
    const std::string& Caption() const { return caption_; }

protected:
    bool PumpMessages() override;
    void Draw() override;

private:
    CSystemFpsClock clock_;
    // Frames are composed in memory at the game size.
    CHeadlessWindow render_window_;
    std::vector<SInputEvent> input_;
    size_t next_input_ = 0;
    std::string caption_;
    bool fullscreen_ = false;
};

}  // namespace velmora
