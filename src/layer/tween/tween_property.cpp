/*
 * Looks a script's property name up by its position in a table, whose order must therefore match
 * the ETweenProperty values.
 */
#include "layer/tween/tween_property.h"

#include <array>

namespace velmora {

std::optional<ETweenProperty> FindTweenProperty(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kNames = {"left", "top", "alpha", "xscale", "yscale", "rotate"};
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<ETweenProperty>(i);
    }
    return std::nullopt;
}

}  // namespace velmora
