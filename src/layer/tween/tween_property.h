// The six layer properties a script can tween, and setters that write one of
// them on a target held without ownership.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace velmora {

enum ETweenProperty : int {
    TWEEN_LEFT = 0,
    TWEEN_TOP = 1,
    TWEEN_ALPHA = 2,
    TWEEN_XSCALE = 3,
    TWEEN_YSCALE = 4,
    TWEEN_ROTATE = 5,
    TWEEN_NONE = 6,
};

// "left", "top", "alpha", "xscale", "yscale", "rotate"; nullopt otherwise.
std::optional<ETweenProperty> FindTweenProperty(std::string_view name);

// Anything with the display-object setters (layer nodes write both pages).
template <typename T>
concept TweenPropertyHolder = requires(T& target, int v) {
    target.SetX(v);
    target.SetY(v);
    target.SetAlpha(v);
    target.SetXScale(v);
    target.SetYScale(v);
    target.SetRotate(v);
};

// A setter for TTween<int>: writes `property` while the target lives and
// does nothing once it is gone. Empty for TWEEN_NONE.
template <TweenPropertyHolder T>
std::function<void(int)> MakePropertySetter(std::weak_ptr<T> target, ETweenProperty property) {
    using Method = void (*)(T&, int);
    Method method = nullptr;
    switch (property) {
    case TWEEN_LEFT: method = [](T& t, int v) { t.SetX(v); }; break;
    case TWEEN_TOP: method = [](T& t, int v) { t.SetY(v); }; break;
    case TWEEN_ALPHA: method = [](T& t, int v) { t.SetAlpha(v); }; break;
    case TWEEN_XSCALE: method = [](T& t, int v) { t.SetXScale(v); }; break;
    case TWEEN_YSCALE: method = [](T& t, int v) { t.SetYScale(v); }; break;
    case TWEEN_ROTATE: method = [](T& t, int v) { t.SetRotate(v); }; break;
    default: return {};
    }
    return [target = std::move(target), method](int value) {
        if (auto locked = target.lock()) method(*locked, value);
    };
}

}  // namespace velmora
