#include "app/headless_application.h"

#include "input/input.h"
#include "platform/clock.h"
#include "platform/dynamic_variables.h"
#include "platform/key_state.h"

namespace velmora {

CHeadlessApplication::CHeadlessApplication(uint64_t frameLimit, std::vector<SInputEvent> input)
    : CGameApplication(clock_),
      render_window_(CDynamicVariables::Instance().GetInt("ini.Width"), CDynamicVariables::Instance().GetInt("ini.Height")),
      input_(std::move(input)) {
    SetFrameLimit(frameLimit);
    platform::UseVirtualClock();
    platform::SetClientSize(render_window_.GetClientWidth(), render_window_.GetClientHeight());
    platform::SetWindowForeground(true);
}

bool CHeadlessApplication::Create() {
    CreateEngine(this, &render_window_);
    return engine_->Init();
}

bool CHeadlessApplication::PumpMessages() {
    if (destroy_posted_) return true;
    while (next_input_ < input_.size() && input_[next_input_].frame <= static_cast<int64_t>(frames_)) {
        const SInputEvent& e = input_[next_input_++];
        switch (e.kind) {
        case SInputEvent::DOWN: platform::SetKeyDown(e.key, true); break;
        case SInputEvent::UP: platform::SetKeyDown(e.key, false); break;
        // Game coordinates: the headless picture is shown at its own size.
        case SInputEvent::MOVE: platform::SetCursorClientPosition(e.x, e.y); break;
        case SInputEvent::WHEEL: CInput::Instance().Wheel(e.up); break;
        }
    }
    platform::AdvanceVirtualClock(fps_.Period());
    return true;
}

void CHeadlessApplication::Draw() {
    if (engine_) engine_->Stage().Render();
}

}  // namespace velmora
