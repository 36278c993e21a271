// The common face of everything the tween registry advances: single property
// tweens and queues of them.
#pragma once

namespace velmora {

class ITween {
public:
    virtual ~ITween() = default;
    // Advances to `now` (milliseconds) and applies the value; true once the
    // tween has ended and may be destroyed.
    virtual bool Update(unsigned now) = 0;
    // Ends at once: the value stays where it is and no finish action runs.
    virtual void Stop() = 0;
    // Jumps to the value the whole tween would end with, applies it, ends and
    // runs the finish action.
    virtual void Finish() = 0;
};

}  // namespace velmora
