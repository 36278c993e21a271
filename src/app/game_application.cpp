#include "app/game_application.h"

#include "input/input.h"
#include "layer/tween/tween_registry.h"
#include "stage/stage.h"

namespace velmora {

int CGameApplication::Run() {
    for (;;) {
        if (frame_limit_ != 0 && frames_ >= frame_limit_) PostDestroy();
        if (!PumpMessages()) break;
        if (destroy_posted_) {
            OnDestroy();
            break;
        }
        fps_.Wait();
        Update();
        if (!fps_.IsSkipDraw()) Draw();
    }
    return 0;
}

void CGameApplication::Update() {
    uint32_t now = fps_.LastRawTime();
    TweenRegistry().AdvanceTweens(now);
    if (engine_) {
        if (engine_->GetStatus() != STATUS_DIALOG) CInput::Instance().Update(now);
        engine_->Update(now);
        if (engine_->GetStatus() == STATUS_ENDED) PostDestroy();
        fps_.SetNoWait(engine_->IsFastForward());
    }
    ++frames_;
}

void CGameApplication::CreateEngine(IEngineWindow* window, IRenderWindow* renderWindow) {
    CInput::Instance();
    SStageOptions options;
    options.window = renderWindow;
    engine_ = std::make_unique<CVelmora>(window, std::make_unique<CStage>(std::move(options)));
}

bool CGameApplication::SaveFrame(const std::string& path) { return !engine_ || engine_->Stage().SaveFrame(path); }

void CGameApplication::OnDestroy() {
    if (engine_ && engine_->GetStatus() != STATUS_ENDED) engine_->OnExit();
}

}  // namespace velmora
