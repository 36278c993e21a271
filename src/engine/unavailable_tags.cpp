// Tags whose subsystems are not part of this build: they log once per use
// and do nothing, so scripts run through.
#include "base/log.h"
#include "engine/velmora.h"

namespace velmora {

namespace {
const char* const kUnavailable[] = {
    "lyc",
    "lydel",
    "animedel",
    "lyprop",
    "lydrag",
    "lyedit",
    "lytween",
    "lytweendel",
    "tweenset",
    "/tweenset",
    "scetween",
    "lyevent",
    "setonclick",
    "delonclick",
    "setonrollover",
    "delonrollover",
    "setonrollout",
    "delonrollout",
    "setondragin",
    "delondragin",
    "setondrag",
    "delondrag",
    "setondragout",
    "delondragout",
    "setonsoundfinish",
    "delonsoundfinish",
    "anime",
    "trans",
    "flip",
    "takess",
    "savess",
    "scein",
    "sceout",
    "fontdefault",
    "fontinit",
    "font",
    "/font",
    "prohibit",
    "indent",
    "ruby",
    "/ruby",
    "link",
    "/link",
    "linkreset",
    "linkenable",
    "linkdisable",
    "chgmsg",
    "/chgmsg",
    "backlog",
    "backloglayer",
    "writebacklog",
    "splay",
    "sfadein",
    "sfadeout",
    "sstop",
    "sxfade",
    "sfade",
    "seplay",
    "sefadein",
    "sefadeout",
    "sestop",
    "voice",
    "/voice",
    "save",
    "load",
    "calllua",
    "httpget",
    "httppost",
    "unison",
    "debug",
    "debugprint",
    "debugreload",
    "video",
    "dialog",
    "slider",
    "uidel",
    "ime",
};
}  // namespace

void RegisterUnavailableTags(CVelmora& engine) {
    for (const char* name : kUnavailable) {
        engine.Tags().Register(name, [&engine](CScriptBlock& b, bool) {
            Log(2, "%s[%s] このビルドでは使えないタグです。", engine.Where(b).c_str(), engine.ToUtf8(b.name).c_str());
        });
    }
}

}  // namespace velmora
