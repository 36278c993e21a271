#include "engine/minimal_stage.h"

namespace velmora {

namespace {
constexpr uint32_t kFadeTime = 1000;
}  // namespace

void CMinimalStage::Update(uint32_t now) {
    m_now = now;
    if (m_fadeFinished && now >= m_fadeEnd) FinishFade();
}

void CMinimalStage::StartFade(std::function<void()> onFinished) {
    m_fadeEnd = m_now + kFadeTime;
    m_fadeFinished = std::move(onFinished);
}

void CMinimalStage::FinishFade() {
    auto finished = std::move(m_fadeFinished);
    m_fadeFinished = nullptr;
    if (finished) finished();
}

void CMinimalStage::Reset(int) {
    m_layers.clear();
    m_layers["backlog"];
    m_layers[""];
    m_current.clear();
}

}  // namespace velmora
