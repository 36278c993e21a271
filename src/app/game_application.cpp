#include "app/game_application.h"

#include <cstdio>

#include "input/input.h"
#include "layer/tween/tween_registry.h"
#include "platform/clock.h"
#include "platform/dynamic_variables.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_window.h"
#include "stage/stage.h"
#include "video/ds_video.h"

namespace velmora {

int CGameApplication::Run() {
    for (;;) {
        if (m_frameLimit != 0 && m_frames >= m_frameLimit) PostDestroy();
        if (!PumpMessages()) break;
        if (m_destroyPosted) {
            OnDestroy();
            break;
        }
        m_fps.Wait();
        Update();
        if (!m_fps.IsSkipDraw()) Draw();
    }
    return 0;
}

void CGameApplication::Update() {
    uint32_t now = m_fps.LastRawTime();
    TweenRegistry().AdvanceTweens(now);
    if (m_engine) {
        if (m_engine->GetStatus() != STATUS_DIALOG) CInput::Instance().Update(now);
        m_engine->Update(now);
        if (m_engine->GetStatus() == STATUS_ENDED) PostDestroy();
        // Headless runs compose every frame: on the virtual clock they are
        // never behind, and the screenshot is the last frame's.
        m_fps.SetNoWait(m_engine->IsFastForward() || platform::IsVirtualClock());
    }
    ++m_frames;
}

void CGameApplication::CreateEngine(IEngineWindow* window, IRenderWindow* renderWindow) {
    CInput::Instance();
    SStageOptions options;
    options.window = renderWindow;
    // The engine gives the player its mixer for the sound tracks.
    options.moviePlayer = [](CStage& stage) { return CDsVideo::Create(stage, nullptr); };
    m_engine = std::make_unique<CVelmora>(window, std::make_unique<CStage>(std::move(options)));
    // Headless runs keep the null device on the virtual clock, and write
    // message boxes to the log.
    if (platform::IsVirtualClock()) return;
    m_engine->Hooks().showMessage = [](std::string_view title, std::string_view text) {
        platform::ShowMessageBox(title, text, false);
    };
    std::string error;
    if (auto output = platform::OpenSdlAudioOutput(error))
        m_engine->Sound().Mixer().SetOutput(std::move(output));
    else
        std::fprintf(stderr, "velmora: no audio device (%s); the game plays without sound\n", error.c_str());
}

bool CGameApplication::StartEngine() {
    if (!m_engine->Init()) return false;
    // Init fails only when the boot script cannot be read; the cursor
    // still names it.
    m_failureDetail = "the boot script \"" + m_engine->ToUtf8(m_engine->Caret().script) +
                      "\" is not in the game folder " + CDynamicVariables::Instance().GetString("GameDataPath");
    return true;
}

bool CGameApplication::SaveFrame(const std::string& path) { return !m_engine || m_engine->Stage().SaveFrame(path); }

void CGameApplication::OnDestroy() {
    if (m_engine && m_engine->GetStatus() != STATUS_ENDED) m_engine->OnExit();
}

}  // namespace velmora
