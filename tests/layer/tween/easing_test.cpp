// Each curve against Penner's equations transcribed here on their own, in
// their original in-place style, with the engine's single-precision
// constants.
#include "layer/tween/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace velmora {
namespace {

// The float literals are widened to double, so these are pi rounded to single precision, off by
// about 9e-8. The match test allows about 1e-9 of the span, so a full double pi would fail the
// sine and elastic curves.
const double PI = 3.1415927f;
const double HALF_PI = 1.5707964f;
const double TWO_PI = 6.2831855f;

// Four parabolas of the same steepness, each touching the full value c where it meets the next.
// With b = 0 and c = 1, t/d = 0.5 falls in the second: 0.5 - 0.54545 squared, times 7.5625, is
// 0.015625, plus 0.75 gives 0.765625.
double OutBounce(double t, double b, double c, double d) {
    // The division happens inside the test, so all branches below work on the fraction t/d and no
    // longer on a time.
    if ((t /= d) < double(0.36363637f)) return c * (7.5625 * t * t) + b;
    if (t < double(0.72727275f)) {
        t -= double(0.54545456f);
        return c * (7.5625 * t * t + .75) + b;
    }
    if (t < double(0.90909094f)) {
        t -= double(0.8181818f);
        return c * (7.5625 * t * t + .9375) + b;
    }
    t -= double(0.95454544f);
    return c * (7.5625 * t * t + .984375) + b;
}

// Zero means "not given" and makes a curve take its own default. The back curves read p1 as the
// overshoot; the elastic ones read p1 as the amplitude and p2 as the period.
struct Params {
    double p1 = 0;
    double p2 = 0;
};

using Ref = std::function<double(double t, double b, double c, double d, Params)>;

// Gives the phase shift of an elastic curve and may rewrite the amplitude, which is why a is a
// reference: the caller must use a only after this call. For c = 80 an amplitude of 40 is raised
// to 80 and the shift is p / 4; an amplitude of 200 with p = 150 stays, and the shift is about
// 9.82.
double ElasticS(double& a, double p, double c) {
    // The comparison uses the whole part of |c|. The spans tested have whole c, so a kept
    // amplitude is at least |c| and asin gets an argument within -1 to 1. A replaced amplitude
    // takes the sign of c too.
    if (a == 0 || a < std::abs(static_cast<long long>(c))) {
        a = c;
        return p / 4;
    }
    return p / TWO_PI * std::asin(c / a);
}

// The position in this table is the ease number passed to Ease(), so the order must not change.
// After linear, each family has three entries, in, out and in-out: cubic is 4, 5 and 6, and bounce
// ends the table at 28, 29 and 30.
const Ref kRefs[31] = {
    // 0 linear
    [](double t, double b, double c, double d, Params) { return c * t / d + b; },
    // quad
    [](double t, double b, double c, double d, Params) {
        t /= d;
        return c * t * t + b;
    },
    [](double t, double b, double c, double d, Params) {
        t /= d;
        return -c * t * (t - 2) + b;
    },
    [](double t, double b, double c, double d, Params) {
        // In-out curves scale t to 0..2 and switch halves at 1. For c = 100, b = 0 and t/d = 0.75,
        // t becomes 1.5, then 0.5 after the decrement, and the result is 87.5.
        if ((t /= d / 2) < 1) return c / 2 * t * t + b;
        --t;
        return -c / 2 * (t * (t - 2) - 1) + b;
    },
    // cubic
    [](double t, double b, double c, double d, Params) {
        t /= d;
        return c * t * t * t + b;
    },
    [](double t, double b, double c, double d, Params) {
        // Out curves shift t to -1..0, so the power term vanishes at the end and the value arrives
        // at b + c. Halfway, -0.125 + 1 gives 0.875 of the span.
        t = t / d - 1;
        return c * (t * t * t + 1) + b;
    },
    [](double t, double b, double c, double d, Params) {
        if ((t /= d / 2) < 1) return c / 2 * t * t * t + b;
        t -= 2;
        return c / 2 * (t * t * t + 2) + b;
    },
    // quart
    [](double t, double b, double c, double d, Params) {
        t /= d;
        return c * t * t * t * t + b;
    },
    [](double t, double b, double c, double d, Params) {
        t = t / d - 1;
        // An even power of the shifted t is positive, so the signs are turned round compared with
        // the cubic and quintic curves.
        return -c * (t * t * t * t - 1) + b;
    },
    [](double t, double b, double c, double d, Params) {
        if ((t /= d / 2) < 1) return c / 2 * t * t * t * t + b;
        t -= 2;
        return -c / 2 * (t * t * t * t - 2) + b;
    },
    // quint
    [](double t, double b, double c, double d, Params) {
        t /= d;
        return c * t * t * t * t * t + b;
    },
    [](double t, double b, double c, double d, Params) {
        t = t / d - 1;
        return c * (t * t * t * t * t + 1) + b;
    },
    [](double t, double b, double c, double d, Params) {
        if ((t /= d / 2) < 1) return c / 2 * t * t * t * t * t + b;
        t -= 2;
        return c / 2 * (t * t * t * t * t + 2) + b;
    },
    // expo
    [](double t, double b, double c, double d, Params) { return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b; },
    [](double t, double b, double c, double d, Params) {
        // The formula alone would stop short of the end by 1/1024 of c, hence the separate answer
        // for t == d.
        return t == d ? b + c : c * (-std::pow(2, -10 * t / d) + 1) + b;
    },
    [](double t, double b, double c, double d, Params) {
        // Both end tests compare the raw time, so they must come before t is divided in place
        // below.
        if (t == 0) return b;
        if (t == d) return b + c;
        if ((t /= d / 2) < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
        // The decrement takes effect before the power is computed, turning 1..2 into 0..1. At the
        // middle this gives c / 2 * (-1 + 2), half the span.
        return c / 2 * (-std::pow(2, -10 * --t) + 2) + b;
    },
    // circ
    [](double t, double b, double c, double d, Params) {
        t /= d;
        return -c * (std::sqrt(1 - t * t) - 1) + b;
    },
    [](double t, double b, double c, double d, Params) {
        t = t / d - 1;
        return c * std::sqrt(1 - t * t) + b;
    },
    [](double t, double b, double c, double d, Params) {
        if ((t /= d / 2) < 1) return -c / 2 * (std::sqrt(1 - t * t) - 1) + b;
        t -= 2;
        return c / 2 * (std::sqrt(1 - t * t) + 1) + b;
    },
    // sine
    [](double t, double b, double c, double d, Params) { return -c * std::cos(t / d * HALF_PI) + c + b; },
    [](double t, double b, double c, double d, Params) { return c * std::sin(t / d * HALF_PI) + b; },
    [](double t, double b, double c, double d, Params) { return -c / 2 * (std::cos(PI * (t / d)) - 1) + b; },
    // back
    [](double t, double b, double c, double d, Params p) {
        // An overshoot of 0 can't be asked for, since it selects the default.
        const double s = p.p1 ? p.p1 : 1.70158;
        t /= d;
        return c * t * t * ((s + 1) * t - s) + b;
    },
    [](double t, double b, double c, double d, Params p) {
        const double s = p.p1 ? p.p1 : 1.70158;
        t = t / d - 1;
        return c * (t * t * ((s + 1) * t + s) + 1) + b;
    },
    [](double t, double b, double c, double d, Params p) {
        double s = p.p1 ? p.p1 : 1.70158;
        // The factor is a widened float like the pi constants, and it applies to a given overshoot
        // as well as to the default.
        s *= double(1.525f);
        if ((t /= d / 2) < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
        t -= 2;
        return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
    },
    // elastic
    [](double t, double b, double c, double d, Params prm) {
        if (t == 0) return b;
        if ((t /= d) == 1) return b + c;
        const double p = prm.p2 ? prm.p2 : d * .3;
        // A copy, because ElasticS() may replace it. The final formula needs the replaced value:
        // with a left at 0 the curve would be flat.
        double a = prm.p1;
        const double s = ElasticS(a, p, c);
        t -= 1;
        // t is a fraction here while s and p are in time units, so t is multiplied by d again
        // before the sine.
        return -(a * std::pow(2, 10 * t) * std::sin((t * d - s) * TWO_PI / p)) + b;
    },
    [](double t, double b, double c, double d, Params prm) {
        if (t == 0) return b;
        if ((t /= d) == 1) return b + c;
        const double p = prm.p2 ? prm.p2 : d * .3;
        double a = prm.p1;
        const double s = ElasticS(a, p, c);
        return a * std::pow(2, -10 * t) * std::sin((t * d - s) * TWO_PI / p) + c + b;
    },
    [](double t, double b, double c, double d, Params prm) {
        if (t == 0) return b;
        // t was divided by half the duration, so the end is at 2 and not at 1 as in the two curves
        // above.
        if ((t /= d / 2) == 2) return b + c;
        const double p = prm.p2 ? prm.p2 : d * (.3 * 1.5);
        double a = prm.p1;
        const double s = ElasticS(a, p, c);
        if (t < 1) {
            t -= 1;
            return -.5 * (a * std::pow(2, 10 * t) * std::sin((t * d - s) * TWO_PI / p)) + b;
        }
        t -= 1;
        return a * std::pow(2, -10 * t) * std::sin((t * d - s) * TWO_PI / p) * .5 + c + b;
    },
    // bounce
    [](double t, double b, double c, double d, Params) { return c - OutBounce(d - t, 0, c, d) + b; },
    [](double t, double b, double c, double d, Params) { return OutBounce(t, b, c, d); },
    [](double t, double b, double c, double d, Params) {
        // The first half is the mirrored bounce at double speed, the second the plain one. At t/d
        // = 0.25 the mirrored time is d / 2, so the result is (1 - 0.765625) / 2, about 0.117 of
        // c. b is passed as 0 and added last so that it is not halved.
        if (t < d / 2) return (c - OutBounce(d - t * 2, 0, c, d)) * .5 + b;
        return OutBounce(t * 2 - d, 0, c, d) * .5 + c * .5 + b;
    },
};

struct Span {
    double b, c, d;
    Params params;
};

// Rising and falling spans, odd lengths, and the tuning parameters of the
// back and elastic curves (amplitude below and above |c|, explicit period).
const Span kSpans[] = {
    {100, 250, 1000, {}},     {640, -300, 1000, {}},   {0, 255, 333, {}},          {-50, 1000, 17, {}},
    {10, 80, 1000, {2.5, 0}}, {10, 80, 1000, {40, 0}}, {10, 80, 1000, {200, 150}}, {0, -120, 700, {0, 90}},
};

// 0.4999 and 0.5001 lie on both sides of the switch in the in-out curves. 0.36 lies just before
// the first joint of the bounce at 0.3636, and the pairs 0.7 and 0.8, 0.9 and 0.95 enclose the
// other two.
const double kFractions[] = {0.001, 0.1, 0.25, 0.3333, 0.36, 0.4999, 0.5, 0.5001, 0.7, 0.8, 0.9, 0.95, 0.999};

TEST(EasingTest, EveryCurveMatchesItsEquation) {
    for (int ease = 0; ease < 31; ++ease) {
        for (const Span& span : kSpans) {
            for (double f : kFractions) {
                // Cuts the time to thousandths: 0.3333 of 17 becomes 5.666. The ends themselves
                // are left to the next test.
                const double t = std::floor(f * span.d * 1000) / 1000;
                if (t <= 0 || t >= span.d) continue;
                const double want = kRefs[ease](t, span.b, span.c, span.d, span.params);
                const double got = Ease(ease, t, span.b, span.c, span.d, span.params.p1, span.params.p2);
                // The tolerance grows with the size of the numbers: for b = 100 and c = 250 it is
                // 3.51e-7.
                EXPECT_NEAR(got, want, 1e-9 * (std::abs(span.c) + std::abs(span.b) + 1))
                    << "ease " << ease << " t " << t << " b " << span.b << " c " << span.c << " d " << span.d << " p1 "
                    << span.params.p1 << " p2 " << span.params.p2;
            }
        }
    }
}

// The lists hold the curves whose equations return b or b + c outright at that end, so exact
// equality is asked for. That is why the in and out expo curves each appear in one list only.
TEST(EasingTest, CurvesWithDefinedEndsHonourThem) {
    for (int ease : {EASE_IN_EXPO, EASE_INOUT_EXPO, EASE_IN_ELASTIC, EASE_OUT_ELASTIC, EASE_INOUT_ELASTIC}) {
        EXPECT_EQ(Ease(ease, 0, 100, 250, 1000), 100) << ease;
    }
    for (int ease : {EASE_OUT_EXPO, EASE_INOUT_EXPO, EASE_IN_ELASTIC, EASE_OUT_ELASTIC, EASE_INOUT_ELASTIC}) {
        EXPECT_EQ(Ease(ease, 1000, 100, 250, 1000), 350) << ease;
    }
}

TEST(EasingTest, ValuesOutsideTheTableAreLinear) {
    for (int ease : {int(EASE_UNSET), 32, -1, 1000}) {
        EXPECT_EQ(Ease(ease, 300, 10, 1000, 1000), 10 + 300 * (1000.0 / 1000)) << ease;
    }
}

TEST(EasingTest, TypicalShapes) {
    // Plain readings of the curves that any transcription must give.
    EXPECT_DOUBLE_EQ(Ease(EASE_IN_QUAD, 500, 0, 1000, 1000), 250);
    EXPECT_DOUBLE_EQ(Ease(EASE_OUT_QUAD, 500, 0, 1000, 1000), 750);
    EXPECT_DOUBLE_EQ(Ease(EASE_INOUT_CUBIC, 500, 0, 1000, 1000), 500);
    EXPECT_LT(Ease(EASE_IN_BACK, 100, 0, 1000, 1000), 0);      // dips below the start
    EXPECT_GT(Ease(EASE_OUT_BACK, 900, 0, 1000, 1000), 1000);  // overshoots the end
    // This time is 4/11 of the duration, where the bounce first touches the end value. The
    // parabolas on both sides meet there, so it doesn't matter which one is taken.
    EXPECT_NEAR(Ease(EASE_OUT_BOUNCE, 363.63637, 0, 1000, 1000), 1000, 0.01);
    EXPECT_DOUBLE_EQ(Ease(EASE_INOUT_EXPO, 500, 0, 1000, 1000), 500);
}

TEST(EasingTest, ScriptNames) {
    const char* names[31] = {"none",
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
                             "easeinout_bounce"};
    // The names follow the same order as kRefs, so a name's index is its ease number.
    for (int i = 0; i < 31; ++i) EXPECT_EQ(FindEase(names[i]), i) << names[i];
    // Names must match whole and exactly: other case, a trailing space or a mere beginning finds
    // nothing, and the linear curve is known only as "none".
    for (const char* other : {"", "linear", "EaseIn_Quad", "easein_quad ", "easein"}) {
        EXPECT_EQ(FindEase(other), std::nullopt) << other;
    }
}

}  // namespace
}  // namespace velmora
