// Input and engine-level event tags: key roles, the mouse, the right-click
// routine, key-push actions and the engine's event action slots.
#include <cstdlib>

#include "base/log.h"
#include "engine/comma_list.h"
#include "engine/register_tags.h"
#include "engine/velmora.h"

namespace velmora {

namespace {

struct SSlotName {
    const char* suffix;
    CVelmora::EEventSlot slot;
};

const SSlotName kSlots[] = {
    {"automodein", CVelmora::EVENT_AUTOMODE_IN},
    {"automodeout", CVelmora::EVENT_AUTOMODE_OUT},
    {"commandskipin", CVelmora::EVENT_COMMANDSKIP_IN},
    {"commandskipout", CVelmora::EVENT_COMMANDSKIP_OUT},
    {"controlskipin", CVelmora::EVENT_CONTROLSKIP_IN},
    {"controlskipout", CVelmora::EVENT_CONTROLSKIP_OUT},
    {"hidein", CVelmora::EVENT_HIDE_IN},
    {"hideout", CVelmora::EVENT_HIDE_OUT},
    {"backlogin", CVelmora::EVENT_BACKLOG_IN},
    {"backlogout", CVelmora::EVENT_BACKLOG_OUT},
    {"dirchg", CVelmora::EVENT_DIRECTION_CHANGE},
};

// "[name a="1" b="2"]" as messages quote a block.
std::string Describe(const CVelmora& e, const CScriptBlock& b) {
    std::string text = e.Where(b) + "[" + e.ToUtf8(b.name);
    for (const auto& [key, value] : b.params) text += " " + e.ToUtf8(key) + "=\"" + e.ToUtf8(value) + "\"";
    return text + "]";
}

}  // namespace

void RegisterEventTags(CVelmora& e) {
    CTagTable& t = e.Tags();
    t.Register("keyconfig", [&e](CScriptBlock& b, bool) {
        if (!b.Has("role")) {
            Log(1, "%s roleパラメータが必要です。", Describe(e, b).c_str());
            return;
        }
        int role = b.GetInt("role", 0);
        e.KeyConfig().ClearRole(role);
        if (!b.Has("keys")) return;
        for (const std::string& key : SplitComma(b.Get("keys"))) e.KeyConfig().Bind(role, std::atoi(key.c_str()));
    });
    t.Register("mouse", [](CScriptBlock& b, bool) {
        if (b.Has("left") && b.Has("top")) CInput::Instance().SetMousePosition(b.GetInt("left", 0), b.GetInt("top", 0));
    });
    t.Register("rclick", [&e](CScriptBlock& b, bool) {
        e.RightClick().enabled = b.GetBool("allow", true);
        if (b.Has("file")) e.RightClick().file = b.Get("file");
    });
    // A label without file leads back into the script that set it.
    auto action = [&e](CScriptBlock& b) -> CScriptBlock& {
        if (!b.Has("file") && b.Has("label")) b.params["file"] = e.Caret().script;
        return b;
    };
    t.Register("setonpush",
               [&e, action](CScriptBlock& b, bool) { e.EventActions().keyPush[b.GetInt("key", 0)] = action(b); });
    t.Register("delonpush", [&e](CScriptBlock& b, bool) { e.EventActions().keyPush.erase(b.GetInt("key", 0)); });
    for (const SSlotName& s : kSlots) {
        t.Register(std::string("seton") + s.suffix,
                   [&e, action, slot = s.slot](CScriptBlock& b, bool) { e.EventActions().slots[slot] = action(b); });
        t.Register(std::string("delon") + s.suffix,
                   [&e, slot = s.slot](CScriptBlock&, bool) { e.EventActions().slots[slot] = CScriptBlock{}; });
    }
}

}  // namespace velmora
