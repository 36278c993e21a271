/*
 * Computes the value of a tween at a given time and looks up curves by name. Ease takes the
 * elapsed time t, start value b, total change c and duration d, and picks a formula by curve
 * number. The bounce and elastic families share the helpers Bounce and ElasticShape; the other
 * formulas stand in the switch itself. FindEase turns a name into a number through its place in
 * the name table. Nothing is kept between calls.
 */
#include "layer/tween/easing.h"

#include <array>
#include <cmath>

namespace velmora {

namespace {

// The curves were tuned with single-precision constants; keeping them makes
// values land on the same integers as the games expect.
constexpr double kPi = 3.1415927f;
constexpr double kHalfPi = 1.5707964f;
constexpr double kTwoPi = 6.2831855f;
constexpr double kBackOvershoot = 1.70158;
constexpr double kBackInOutScale = 1.525f;

// The position of a name is the number FindEase returns, so reordering or inserting entries
// changes what existing names select.
constexpr std::array<std::string_view, 31> kEaseNames = {
    "none",
    "easein_quad",
    "easeout_quad",
    "easeinout_quad",
    "easein_cubic",
    "easeout_cubic",
    "easeinout_cubic",
    "easein_quart",
    "easeout_quart",
    "easeinout_quart",
    "easein_quint",
    "easeout_quint",
    "easeinout_quint",
    "easein_expo",
    "easeout_expo",
    "easeinout_expo",
    "easein_circ",
    "easeout_circ",
    "easeinout_circ",
    "easein_sine",
    "easeout_sine",
    "easeinout_sine",
    "easein_back",
    "easeout_back",
    "easeinout_back",
    "easein_elastic",
    "easeout_elastic",
    "easeinout_elastic",
    "easein_bounce",
    "easeout_bounce",
    "easeinout_bounce",
};

// Four parabolas of the same steepness, joined where they reach base + c, near 4/11, 8/11 and
// 10/11 of the duration. Between the joins the value falls back to 0.75, 0.9375 and 0.984375 of c.
// Each branch shifts u to the middle of its own arc, so the tests must run in rising order.
double Bounce(double t, double base, double c, double d) {
    double u = t / d;
    if (u < static_cast<double>(0.36363637f)) return base + c * (7.5625 * u * u);
    if (u < static_cast<double>(0.72727275f)) {
        u -= static_cast<double>(0.54545456f);
        return base + c * (7.5625 * u * u + 0.75);
    }
    if (u < static_cast<double>(0.90909094f)) {
        u -= static_cast<double>(0.8181818f);
        return base + c * (7.5625 * u * u + 0.9375);
    }
    u -= static_cast<double>(0.95454544f);
    return base + c * (7.5625 * u * u + 0.984375);
}

// Amplitude, period and phase shift of the sine; p and sigma are in the same time unit as d.
struct SElastic {
    double a;
    double p;
    double sigma;
};

// A param2 of 0 means a period of d * periodFactor. An amplitude of 0, or below the whole part of
// |c|, is replaced by c. Sigma is chosen so that a * sin(sigma * 2pi / p) equals c, which makes
// the wave meet the end values. With c 100, d 1000 and factor 0.3, p is 300; no amplitude gives
// sigma 75, and an amplitude of 200 gives 25.
SElastic ElasticShape(double c, double d, double param1, double param2, double periodFactor) {
    SElastic e{param1, param2 != 0 ? param2 : d * periodFactor, 0};
    if (e.a == 0 || e.a < std::trunc(std::fabs(c))) {
        e.a = c;
        e.sigma = e.p / 4;
    } else {
        e.sigma = e.p / kTwoPi * std::asin(c / e.a);
    }
    return e;
}

}  // namespace

// d must not be 0, since it divides, and t is not clamped to 0..d. C runs from 0 to 1, F from -1
// to 0 and O from 0 to 2, with the in-out curves changing halves at O = 1. At t 250 of d 1000 they
// are 0.25, -0.75 and 0.5.
double Ease(int ease, double t, double b, double c, double d, double param1, double param2) {
    const double C = t / d;
    const double F = t / d - 1;
    const double O = t / (d / 2);
    // The back curves read param1 as overshoot, while the elastic ones read it as amplitude.
    const double s = param1 != 0 ? param1 : kBackOvershoot;
    switch (ease) {
    case EASE_IN_QUAD: return b + c * C * C;
    case EASE_OUT_QUAD: return b - c * C * (C - 2);
    // With b 0, c 100 and t at 750 of 1000, O is 1.5 and q is 0.5, giving -50 * (0.5 * -1.5 - 1) =
    // 87.5.
    case EASE_INOUT_QUAD: {
        if (O < 1) return b + c / 2 * O * O;
        const double q = O - 1;
        return b - c / 2 * (q * (q - 2) - 1);
    }
    case EASE_IN_CUBIC: return b + c * C * C * C;
    case EASE_OUT_CUBIC: return b + c * (F * F * F + 1);
    case EASE_INOUT_CUBIC: {
        if (O < 1) return b + c / 2 * O * O * O;
        const double q = O - 2;
        return b + c / 2 * (q * q * q + 2);
    }
    case EASE_IN_QUART: return b + c * C * C * C * C;
    case EASE_OUT_QUART: return b - c * (F * F * F * F - 1);
    case EASE_INOUT_QUART: {
        if (O < 1) return b + c / 2 * O * O * O * O;
        const double q = O - 2;
        return b - c / 2 * (q * q * q * q - 2);
    }
    case EASE_IN_QUINT: return b + c * C * C * C * C * C;
    case EASE_OUT_QUINT: return b + c * (F * F * F * F * F + 1);
    case EASE_INOUT_QUINT: {
        if (O < 1) return b + c / 2 * O * O * O * O * O;
        const double q = O - 2;
        return b + c / 2 * (q * q * q * q * q + 2);
    }
    // The power is still 1/1024 at the far end, so the expo curves return their end values
    // directly; otherwise a change of 1000 would be off by almost 1.
    case EASE_IN_EXPO:
        if (t == 0) return b;
        return b + c * std::pow(2.0, 10 * (C - 1));
    case EASE_OUT_EXPO:
        if (t == d) return b + c;
        return b + c * (1 - std::pow(2.0, -10 * C));
    case EASE_INOUT_EXPO:
        if (t == 0) return b;
        if (t == d) return b + c;
        if (O < 1) return b + c / 2 * std::pow(2.0, 10 * (O - 1));
        return b + c / 2 * (2 - std::pow(2.0, -10 * (O - 1)));
    case EASE_IN_CIRC: return b - c * (std::sqrt(1 - C * C) - 1);
    case EASE_OUT_CIRC: return b + c * std::sqrt(1 - F * F);
    case EASE_INOUT_CIRC: {
        if (O < 1) return b - c / 2 * (std::sqrt(1 - O * O) - 1);
        const double q = O - 2;
        return b + c / 2 * (std::sqrt(1 - q * q) + 1);
    }
    case EASE_IN_SINE: return b + c - c * std::cos(C * kHalfPi);
    case EASE_OUT_SINE: return b + c * std::sin(C * kHalfPi);
    case EASE_INOUT_SINE: return b - c / 2 * (std::cos(kPi * C) - 1);
    // The last factor is negative until C passes s / (s + 1), about 0.63 by default, so the value
    // first moves away from the target.
    case EASE_IN_BACK: return b + c * C * C * ((s + 1) * C - s);
    case EASE_OUT_BACK: return b + c * (F * F * ((s + 1) * F + s) + 1);
    case EASE_INOUT_BACK: {
        const double s2 = s * kBackInOutScale;
        if (O < 1) return b + c / 2 * O * O * ((s2 + 1) * O - s2);
        const double q = O - 2;
        return b + c / 2 * (q * q * ((s2 + 1) * q + s2) + 2);
    }
    case EASE_IN_ELASTIC: {
        if (t == 0) return b;
        if (C == 1) return b + c;
        const SElastic e = ElasticShape(c, d, param1, param2, 0.3);
        const double q = C - 1;
        return b - e.a * std::pow(2.0, 10 * q) * std::sin((q * d - e.sigma) * kTwoPi / e.p);
    }
    case EASE_OUT_ELASTIC: {
        if (t == 0) return b;
        if (C == 1) return b + c;
        const SElastic e = ElasticShape(c, d, param1, param2, 0.3);
        return b + c + e.a * std::pow(2.0, -10 * C) * std::sin((C * d - e.sigma) * kTwoPi / e.p);
    }
    // At O = 1 both halves give b + c / 2, because the sine term there is worth half of c.
    case EASE_INOUT_ELASTIC: {
        if (t == 0) return b;
        if (O == 2) return b + c;
        const SElastic e = ElasticShape(c, d, param1, param2, 0.45);
        const double q = O - 1;
        const double w = (q * d - e.sigma) * kTwoPi / e.p;
        if (O < 1) return b - 0.5 * e.a * std::pow(2.0, 10 * q) * std::sin(w);
        return b + c + 0.5 * e.a * std::pow(2.0, -10 * q) * std::sin(w);
    }
    // The bounce-out curve run backwards in time and value; base is 0 because b is added at the
    // end.
    case EASE_IN_BOUNCE: return c - Bounce(d - t, 0, c, d) + b;
    case EASE_OUT_BOUNCE: return Bounce(t, b, c, d);
    // Each half runs a whole bounce at double speed and half height. At t = d / 4 Bounce gives
    // 0.765625 of c, so the result is b plus about 0.117 of c.
    case EASE_INOUT_BOUNCE:
        if (t < d / 2) return (c - Bounce(d - 2 * t, 0, c, d)) * 0.5 + b;
        return Bounce(2 * t - d, 0, c, d) * 0.5 + c * 0.5 + b;
    // A number without a case of its own moves at constant speed.
    default: return b + t * (c / d);
    }
}

// The match is exact, including case. An unknown name gives no value, which keeps it apart from
// "none" at 0.
std::optional<int> FindEase(std::string_view name) {
    for (size_t i = 0; i < kEaseNames.size(); ++i) {
        if (kEaseNames[i] == name) return static_cast<int>(i);
    }
    return std::nullopt;
}

}  // namespace velmora
