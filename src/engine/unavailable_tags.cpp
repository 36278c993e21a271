// Tags whose subsystems are not part of this build.
#include "base/log.h"
#include "engine/register_tags.h"
#include "engine/velmora.h"

namespace velmora {

namespace {
// None at present: every subsystem is part of the build.
constexpr std::span<const std::string_view> kUnavailable{};
}  // namespace

std::span<const std::string_view> UnavailableTagNames() { return kUnavailable; }

void RegisterUnavailableTags(CVelmora& engine) {
    for (std::string_view name : kUnavailable) {
        engine.Tags().RegisterPlaceholder(std::string(name), [&engine](CScriptBlock& b, bool) {
            Log(2, "%s[%s] このビルドでは使えないタグです。", engine.Where(b).c_str(), engine.ToUtf8(b.name).c_str());
        });
    }
}

}  // namespace velmora
