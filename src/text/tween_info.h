// One text tween definition, as `scetween` makes it and the message layers
// and the backlog play it: which property moves, how far, how fast.
#pragma once

#include "file/archive.h"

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

// The nested object of one definition in saved games: ids 5 property,
// 8 entire, 4 ease, 3 diff, 7 time, 6 delay, 9 random delay, 2 yoyo, 1 out.
class CTweenInfoObject : public ISerializable {
public:
    CTweenInfo info;

    CTweenInfoObject() = default;
    explicit CTweenInfoObject(const CTweenInfo& definition) : info(definition) {}
    void Save(CArchive& archive) const override;
    void Load(CArchive& archive) override;
};

}  // namespace velmora
