/*
 * Drives the shared frame loop from a script instead of a window. For each frame PumpMessages
 * first feeds the events due into the platform's key, pad, cursor and text state, then moves the
 * virtual clock, so the update that follows sees both. An audio dump must be opened before Create,
 * which connects it to the mixer, and finished while the engine still exists.
 */
#include "app/headless_application.h"

#include <span>

#include "input/input.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "platform/dynamic_variables.h"
#include "platform/gamepad_state.h"
#include "platform/key_state.h"
#include "platform/text_input.h"

namespace velmora {

CHeadlessApplication::CHeadlessApplication(uint64_t frameLimit, std::vector<SInputEvent> input)
    : CGameApplication(m_clock),
      m_renderWindow(CDynamicVariables::Instance().GetInt("ini.Width"),
                     CDynamicVariables::Instance().GetInt("ini.Height")),
      m_input(std::move(input)) {
    SetFrameLimit(frameLimit);
    // This must precede CreateEngine, which asks for the virtual clock to decide whether to open
    // an audio device and show message boxes.
    platform::UseVirtualClock();
    platform::SetClientSize(m_renderWindow.GetClientWidth(), m_renderWindow.GetClientHeight());
    platform::SetWindowForeground(true);
}

bool CHeadlessApplication::Create() {
    CreateEngine(this, &m_renderWindow);
    if (m_audioDump) {
        // Every frame the null device renders on the virtual clock goes to
        // the file, so the dump is exact to the sample.
        auto sink = [dump = m_audioDump](std::span<const int16_t> samples) { dump->Write(samples); };
        m_engine->Sound().Mixer().SetOutput(
            platform::CreateNullAudioOutput(platform::kAudioRate, &platform::TimeUnits, std::move(sink)));
    }
    return StartEngine();
}

bool CHeadlessApplication::SetAudioDump(const std::string& path) {
    auto dump = std::make_shared<CWaveWriter>();
    // Open returns true on failure; m_audioDump then stays null and Create leaves the mixer's
    // output alone.
    if (dump->Open(path, platform::kAudioRate, 2)) return true;
    m_audioDump = std::move(dump);
    return false;
}

bool CHeadlessApplication::FinishAudioDump() {
    if (!m_audioDump) return false;
    // The mixer is brought up to the current time before Close, or the sound since its last
    // advance would be missing from the file.
    if (m_engine) m_engine->Sound().Mixer().Advance();
    return m_audioDump->Close();
}

bool CHeadlessApplication::PumpMessages() {
    // Once the end is posted, neither input nor time moves on; returning true lets Run reach
    // OnDestroy, which false would skip.
    if (m_destroyPosted) return true;
    // This relies on the events being sorted by frame. Frame 0 events are applied before the first
    // Update, while m_frames is still 0.
    while (m_nextInput < m_input.size() && m_input[m_nextInput].frame <= static_cast<int64_t>(m_frames)) {
        const SInputEvent& e = m_input[m_nextInput++];
        switch (e.kind) {
        case SInputEvent::DOWN: platform::SetKeyDown(e.key, true); break;
        case SInputEvent::UP: platform::SetKeyDown(e.key, false); break;
        // Game coordinates: the headless picture is shown at its own size.
        case SInputEvent::MOVE: platform::SetCursorClientPosition(e.x, e.y); break;
        case SInputEvent::WHEEL: CInput::Instance().Wheel(e.up); break;
        case SInputEvent::PAD_DOWN: platform::SetPadButton(0, e.key, true); break;
        case SInputEvent::PAD_UP: platform::SetPadButton(0, e.key, false); break;
        case SInputEvent::PAD_AXIS: platform::SetPadAxis(0, e.key, e.value); break;
        case SInputEvent::FOCUS:
            platform::SetWindowForeground(e.up);
            // As a window that loses the focus, keys held stay unseen.
            if (!e.up) {
                platform::ReleaseAllKeys();
                platform::ReleaseAllPads();
            }
            break;
        case SInputEvent::TEXT: platform::PostText(e.text); break;
        case SInputEvent::COMPOSE: platform::PostComposition(e.text, e.value); break;
        }
    }
    // One period is 17066 units at 60 fps. It is added before Run calls Wait, so the frame is
    // updated with the new time.
    platform::AdvanceVirtualClock(m_fps.Period());
    return true;
}

void CHeadlessApplication::Draw() {
    if (m_engine) m_engine->Stage().Render();
}

}  // namespace velmora
