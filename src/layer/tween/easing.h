// The thirty-one easing curves (Penner's equations) and their script names.
#pragma once

#include <optional>
#include <string_view>

namespace velmora {

enum EEase : int {
    EASE_LINEAR = 0,
    EASE_IN_QUAD,
    EASE_OUT_QUAD,
    EASE_INOUT_QUAD,
    EASE_IN_CUBIC,
    EASE_OUT_CUBIC,
    EASE_INOUT_CUBIC,
    EASE_IN_QUART,
    EASE_OUT_QUART,
    EASE_INOUT_QUART,
    EASE_IN_QUINT,
    EASE_OUT_QUINT,
    EASE_INOUT_QUINT,
    EASE_IN_EXPO,
    EASE_OUT_EXPO,
    EASE_INOUT_EXPO,
    EASE_IN_CIRC,
    EASE_OUT_CIRC,
    EASE_INOUT_CIRC,
    EASE_IN_SINE,
    EASE_OUT_SINE,
    EASE_INOUT_SINE,
    EASE_IN_BACK,
    EASE_OUT_BACK,
    EASE_INOUT_BACK,
    EASE_IN_ELASTIC,
    EASE_OUT_ELASTIC,
    EASE_INOUT_ELASTIC,
    EASE_IN_BOUNCE,
    EASE_OUT_BOUNCE,
    EASE_INOUT_BOUNCE,
    // Text effect definitions start here when no curve was named; it computes
    // like linear, as does every value outside the table.
    EASE_UNSET = 31,
};

// Value of curve `ease` at time t of a span d, starting at b and changing by
// c. param1 is the overshoot of the back curves (0: 1.70158) and the
// amplitude of the elastic curves (0: c); param2 is the elastic period
// (0: d * 0.3, or d * 0.45 for in-out). Meant for 0 < t < d; the curves that
// define their ends (expo, elastic) honour t = 0 and t = d too.
double Ease(int ease, double t, double b, double c, double d, double param1 = 0, double param2 = 0);

// The curve a script name stands for ("none" is linear); nullopt for a name
// outside the table, which callers read as linear or as EASE_UNSET.
std::optional<int> FindEase(std::string_view name);

}  // namespace velmora
