// A frame animation: a timetable of image layers, each drawn from its time
// until the next entry's, looping when the timetable has an end mark. The
// clock is the process timer, so the animation runs on while hidden.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "layer/display_object.h"
#include "layer/velmora_layer.h"

namespace velmora {

class CAnimationLayer : public CDisplayObject, public ISurfaceHolder {
public:
    // ms from the start of the loop -> frame; an empty frame is an end mark.
    using FrameMap = std::map<int, std::shared_ptr<IDisplayObject>>;

    CAnimationLayer() = default;
    CAnimationLayer(const CAnimationLayer&) = default;
    CAnimationLayer& operator=(const CAnimationLayer&) = default;

    // The clock starts now, with frame as the only entry (at time 0).
    virtual void Start(std::shared_ptr<IDisplayObject> frame);
    // Replaces the entry at time; an empty frame is an end mark.
    virtual void AddFrame(int time, std::shared_ptr<IDisplayObject> frame);
    virtual const FrameMap& GetFrames() const { return m_frames; }

    // The frame due elapsed ms after the start (the loop folded in); null
    // when nothing is to be drawn. May move the start by whole loops.
    const std::shared_ptr<IDisplayObject>* FrameAt(int32_t elapsed);
    uint32_t GetStart() const { return m_start; }

    int GetWidth() const override;
    int GetHeight() const override;
    int GetRight() const override;
    int GetBottom() const override;
    std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
    void OnRender(const CMatrix2D& world, float alpha, int changes) override;
    // Changing while the clock may still pick another frame: always when it
    // loops, otherwise until the last entry's time.
    bool TakePictureChange() override;

    // Gives back the image and mask of every frame that is an image layer.
    void ReleaseSurfaces(CSurfaceManager& manager) override;

private:
    const IDisplayObject* FirstFrame() const;

    FrameMap m_frames;
    uint32_t m_start = 0;
    // The clock could still pick another frame when last asked.
    bool m_clockRunning = false;
};

// Gives back the surfaces an image-layer frame holds (nothing for others).
void ReleaseFrameSurfaces(const std::shared_ptr<IDisplayObject>& frame, CSurfaceManager& manager);

}  // namespace velmora
