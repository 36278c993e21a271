// Tags whose subsystems are not part of this build.
#include "base/log.h"
#include "engine/register_tags.h"
#include "engine/velmora.h"

namespace velmora {

namespace {
using namespace std::string_view_literals;

constexpr std::string_view kUnavailable[] = {
    // layer events
    "lyevent"sv, "setonclick"sv, "delonclick"sv, "setonrollover"sv, "delonrollover"sv, "setonrollout"sv,
    "delonrollout"sv, "setondragin"sv, "delondragin"sv, "setondrag"sv, "delondrag"sv, "setondragout"sv,
    "delondragout"sv, "setonsoundfinish"sv, "delonsoundfinish"sv,
    // message layers
    "scein"sv, "sceout"sv, "fontdefault"sv, "fontinit"sv, "font"sv, "/font"sv, "prohibit"sv, "indent"sv, "ruby"sv,
    "/ruby"sv, "link"sv, "/link"sv, "linkreset"sv, "linkenable"sv, "linkdisable"sv, "chgmsg"sv, "/chgmsg"sv,
    // backlog
    "backlog"sv, "backloglayer"sv, "writebacklog"sv,
    // sound
    "splay"sv, "sfadein"sv, "sfadeout"sv, "sstop"sv, "sxfade"sv, "sfade"sv, "seplay"sv, "sefadein"sv, "sefadeout"sv,
    "sestop"sv, "voice"sv, "/voice"sv,
    // Lua, network, debugging, widgets
    "calllua"sv, "httpget"sv, "httppost"sv, "unison"sv, "debug"sv, "debugprint"sv, "debugreload"sv, "dialog"sv,
    "slider"sv, "uidel"sv, "ime"sv};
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
