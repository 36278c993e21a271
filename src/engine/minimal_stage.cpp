/*
 * Keeps named message layers and a timed fade without drawing. Update sets the clock that
 * StartFade counts from, and the fade's callback runs once, from Update or from an early
 * FinishFade.
 */
#include "engine/minimal_stage.h"

#include "text/linkable_text_layer.h"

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
    // Moved out first, so the callback can start another fade without it being cleared.
    auto finished = std::move(m_fadeFinished);
    m_fadeFinished = nullptr;
    if (finished) finished();
}

void CMinimalStage::Reset(int) {
    m_layers.clear();
    m_attached.clear();
    SelectMessageLayer("backlog", 0);
    // Selected last to make the unnamed layer current.
    SelectMessageLayer("", 0);
}

void CMinimalStage::SelectMessageLayer(const std::string& name, int attach) {
    auto& layer = m_layers[name];
    // Layers are created on first selection, so m_current names an existing one.
    if (!layer) layer = std::make_shared<CLinkableTextLayer>(nullptr, nullptr, nullptr);
    if (attach > 0) m_attached.insert(name);
    if (attach < 0) m_attached.erase(name);
    m_current = name;
}

std::vector<std::string> CMinimalStage::AttachedMessageLayers() const {
    return std::vector<std::string>(m_attached.begin(), m_attached.end());
}

}  // namespace velmora
