/*
 * Plays a timed list of display objects. m_frames maps a time, counted from m_start, to a frame,
 * and an empty frame marks the point where playback returns to the beginning. Rendering picks the
 * frame for the current clock through FrameAt, while TakePictureChange tells whether the picture
 * may have changed. Start clears the list, so AddFrame calls belong after it.
 */
#include "layer/animation_layer.h"

#include <utility>

#include "platform/clock.h"

namespace velmora {

void CAnimationLayer::Start(std::shared_ptr<IDisplayObject> frame) {
    m_start = platform::TimeGetTime();
    m_frames.clear();
    m_frames[0] = std::move(frame);
    AddChanges(CHANGE_CONTENT);
}

void CAnimationLayer::AddFrame(int time, std::shared_ptr<IDisplayObject> frame) {
    m_frames[time] = std::move(frame);
    AddChanges(CHANGE_CONTENT);
}

// Walks the entries in time order until one lies after elapsed, and returns the one before it.
// With frames at 0 and 100 and an empty entry at 200, elapsed 450 folds two loops, moves m_start
// on by 400 and finds the frame at 0 for the remaining 50. The pointer refers into m_frames, so it
// is valid until that entry is erased.
const std::shared_ptr<IDisplayObject>* CAnimationLayer::FrameAt(int32_t elapsed) {
    for (;;) {
        const std::shared_ptr<IDisplayObject>* previous = nullptr;
        bool folded = false;
        for (const auto& [time, frame] : m_frames) {
            if (elapsed < time) return previous;
            if (!frame) {
                // A loop of no length would never end: nothing is drawn.
                if (time <= 0) return nullptr;
                // Whole loops at once: a long-hidden animation costs no more
                // than a shown one.
                const int32_t loops = elapsed / time;
                m_start += uint32_t(loops) * uint32_t(time);
                elapsed -= loops * time;
                folded = true;
                break;
            }
            previous = &frame;
        }
        if (!folded) return nullptr;
    }
}

const IDisplayObject* CAnimationLayer::FirstFrame() const {
    auto it = m_frames.find(0);
    return it == m_frames.end() ? nullptr : it->second.get();
}

int CAnimationLayer::GetWidth() const {
    const IDisplayObject* first = FirstFrame();
    return first ? first->GetWidth() : 0;
}

int CAnimationLayer::GetHeight() const {
    const IDisplayObject* first = FirstFrame();
    return first ? first->GetHeight() : 0;
}

int CAnimationLayer::GetRight() const {
    const IDisplayObject* first = FirstFrame();
    // Without a frame at 0 the width is 0, and the edge falls back to the layer's own position.
    return first ? first->GetRight() : GetX();
}

int CAnimationLayer::GetBottom() const {
    const IDisplayObject* first = FirstFrame();
    return first ? first->GetBottom() : GetY();
}

std::shared_ptr<IDisplayObject> CAnimationLayer::Clone(bool copyValues) const {
    return copyValues ? std::make_shared<CAnimationLayer>(*this) : std::make_shared<CAnimationLayer>();
}

void CAnimationLayer::OnRender(const CMatrix2D& world, float alpha, int) {
    // The difference survives a wrap of the 32-bit clock: from 0xFFFFFFF0 to 0x10 it is 32.
    const auto elapsed = static_cast<int32_t>(platform::TimeGetTime() - m_start);
    if (const std::shared_ptr<IDisplayObject>* frame = FrameAt(elapsed)) (*frame)->Render(world, alpha);
}

bool CAnimationLayer::TakePictureChange() {
    bool changed = TakeOwnPictureChange();
    // The call stands left of the || so that the change of each frame is taken even when one was
    // already found.
    for (const auto& [time, frame] : m_frames)
        if (frame) changed = frame->TakePictureChange() || changed;
    bool running = false;
    if (!m_frames.empty()) {
        const auto& [lastTime, lastFrame] = *m_frames.rbegin();
        // An empty last entry means a loop, which counts as running whatever the clock says.
        running = !lastFrame || static_cast<int32_t>(platform::TimeGetTime() - m_start) < lastTime;
    }
    // The frame composed while it still ran may not have shown the last entry.
    const bool wasRunning = std::exchange(m_clockRunning, running);
    return changed || running || wasRunning || !IsExactly<CAnimationLayer>(*this);
}

void CAnimationLayer::ReleaseSurfaces(CSurfaceManager& manager) {
    for (const auto& [time, frame] : m_frames) ReleaseFrameSurfaces(frame, manager);
}

void ReleaseFrameSurfaces(const std::shared_ptr<IDisplayObject>& frame, CSurfaceManager& manager) {
    // The cast of an empty pointer gives null, so loop marks are passed over here.
    auto* layer = dynamic_cast<ILayer*>(frame.get());
    if (!layer) return;
    if (auto surface = layer->GetSurface()) manager.ReleaseSurface(surface);
    if (auto mask = layer->GetMask()) manager.ReleaseSurface(mask);
}

}  // namespace velmora
