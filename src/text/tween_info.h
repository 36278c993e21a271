// One text tween definition, as `scetween` makes it and the message layers
// and the backlog play it: which property moves, how far, how fast.
#pragma once

namespace velmora {

// Which of a message layer's text effect lists a reveal plays (NONE: an
// empty list, while fast-forwarding).
enum class ESceneList { NONE, IN, OUT, SHOW, HIDE };

struct CTweenInfo {
    // 0 left, 1 top, 2 alpha, 3 x scale, 4 y scale, 5 rotate; 6 none.
    int property = 6;
    bool entire = false;
    // Easing curve; 31 computes like 0.
    int ease = 31;
    // For the scales already in 16.16.
    int diff = 0;
    int time = 0;
    int delay = 0;
    bool randomDelay = false;
    int yoyo = 0;
    bool out = false;

    bool operator==(const CTweenInfo&) const = default;
};

}  // namespace velmora
