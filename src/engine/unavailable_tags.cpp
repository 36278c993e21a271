// Tags whose subsystems are not part of this build.
#include "base/log.h"
#include "engine/register_tags.h"
#include "engine/velmora.h"

namespace velmora {

namespace {
using namespace std::string_view_literals;

constexpr std::string_view kUnavailable[] = {
    // backlog
    "backlog"sv, "backloglayer"sv, "writebacklog"sv};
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
