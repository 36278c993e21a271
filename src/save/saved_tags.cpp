#include "save/saved_tags.h"

#include <algorithm>
#include <span>

namespace velmora {

namespace {

constexpr std::string_view kMessageLayerTags[] = {"chgmsg"};
constexpr std::string_view kTextTags[] = {
    "print",    "rt",   "ruby",  "/ruby",     "indent",     "prohibit",    "font",  "/font",
    "fontinit", "link", "/link", "linkreset", "linkenable", "linkdisable", "voice", "/voice",
};
constexpr std::string_view kByIdTags[] = {
    "lyc",           "lyprop",        "lyedit",       "lytween",     "lyevent",      "anime",        "video",
    "setonclick",    "setonrollover", "setonrollout", "setondragin", "setondrag",    "setondragout", "delonclick",
    "delonrollover", "delonrollout",  "delondragin",  "delondrag",   "delondragout",
};
constexpr std::string_view kSoundTags[] = {"seplay", "sefadein"};
constexpr std::string_view kMusicTags[] = {"splay", "sfadein", "sxfade"};
// An action may name any tag of the game, except those that reach outside
// the game (native code, the browser, files, the network, the debugger) or
// that run other tags or load and restart in its place.
constexpr std::string_view kNeverInActions[] = {
    "callnative", "openbrowser", "file", "unison", "httpget", "httppost",
    "debug",      "debugreload", "tag",  "load",   "reset",   "save",
};

bool Holds(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsActionTag(std::string_view name) {
    // Internal blocks ("\vgoto") are made by the parser, never by an action.
    return !name.empty() && name.front() != '\v' && !Holds(kNeverInActions, name);
}

}  // namespace

bool IsSavedBlockAllowed(ESavedBlockKind kind, const CScriptBlock& block) {
    if (block.Has("handler") && !IsActionTag(block.Get("handler"))) return false;
    switch (kind) {
    case ESavedBlockKind::MESSAGE_LAYER: return Holds(kMessageLayerTags, block.name);
    case ESavedBlockKind::TEXT: return Holds(kTextTags, block.name);
    case ESavedBlockKind::BY_ID: return Holds(kByIdTags, block.name);
    case ESavedBlockKind::SOUND: return Holds(kSoundTags, block.name);
    case ESavedBlockKind::MUSIC: return Holds(kMusicTags, block.name);
    case ESavedBlockKind::ACTION: return block.name.empty() || IsActionTag(block.name);
    }
    return false;
}

}  // namespace velmora
