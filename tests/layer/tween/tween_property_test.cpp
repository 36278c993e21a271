/*
 * Checks the path from a property name to a write on a target. FindTweenProperty maps the text to
 * an ETweenProperty, and MakePropertySetter binds that value to a weakly held target and gives
 * back a callable that takes the new int. SHolder is the target here and keeps only the text of
 * the last call, so a value sent to the wrong setter shows as a wrong prefix.
 */
#include "layer/tween/tween_property.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

struct SHolder {
    std::string last;
    void SetX(int v) { last = "x" + std::to_string(v); }
    void SetY(int v) { last = "y" + std::to_string(v); }
    void SetAlpha(int v) { last = "alpha" + std::to_string(v); }
    void SetXScale(int v) { last = "xscale" + std::to_string(v); }
    void SetYScale(int v) { last = "yscale" + std::to_string(v); }
    void SetRotate(int v) { last = "rotate" + std::to_string(v); }
};

TEST(TweenPropertyTest, NamesAndSetters) {
    // The names left and top write through SetX and SetY, so their expected texts are x7 and y7.
    const struct {
        const char* name;
        ETweenProperty property;
        const char* written;
    } cases[] = {{"left", TWEEN_LEFT, "x7"},          {"top", TWEEN_TOP, "y7"},
                 {"alpha", TWEEN_ALPHA, "alpha7"},    {"xscale", TWEEN_XSCALE, "xscale7"},
                 {"yscale", TWEEN_YSCALE, "yscale7"}, {"rotate", TWEEN_ROTATE, "rotate7"}};
    auto holder = std::make_shared<SHolder>();
    for (const auto& c : cases) {
        EXPECT_EQ(FindTweenProperty(c.name), c.property) << c.name;
        auto setter = MakePropertySetter(std::weak_ptr<SHolder>(holder), c.property);
        setter(7);
        EXPECT_EQ(holder->last, c.written);
    }
    // The match is exact: case counts, and a longer word ending in left is refused with nullopt,
    // not with TWEEN_NONE.
    for (const char* other : {"x", "Left", "entireleft", "", "anchorx"}) {
        EXPECT_EQ(FindTweenProperty(other), std::nullopt) << other;
    }
    // For TWEEN_NONE the result is an empty callable, which tests as false and must not be called.
    EXPECT_FALSE(MakePropertySetter(std::weak_ptr<SHolder>(holder), TWEEN_NONE));
}

TEST(TweenPropertyTest, SetterDoesNotKeepItsTargetAlive) {
    auto holder = std::make_shared<SHolder>();
    auto setter = MakePropertySetter(std::weak_ptr<SHolder>(holder), TWEEN_ALPHA);
    std::weak_ptr<SHolder> watch = holder;
    holder.reset();
    EXPECT_TRUE(watch.expired());
    setter(5);  // target gone: nothing to write
}

}  // namespace
}  // namespace velmora
