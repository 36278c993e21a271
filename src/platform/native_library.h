// Calling into a game's own dynamic library: one exported function taking a
// zero-terminated string and returning one (or null), with an optional
// "Delete" export that frees what it returned.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// A module named "x.dll" is also looked for as "libx.so" and "x.so" in
// directory. nullopt when the module or the function cannot be found.
std::optional<std::string> CallNativeStringFunction(std::string_view module, std::string_view function,
                                                    std::string_view argument, std::string_view directory);

}  // namespace velmora::platform
