// Input and engine-level event tags: key roles, the mouse, the right-click
// routine, key-push actions and the engine's event action slots.
#include <cstdlib>

#include "base/log.h"
#include "engine/comma_list.h"
#include "engine/register_tags.h"
#include "engine/velmora.h"
#include "stage/layer_event_tags.h"

namespace velmora {

namespace {

// Ties the end of a tag name to an event slot.
struct SSlotName {
    const char* suffix;
    CVelmora::EEventSlot slot;
};

// Each row yields two tags at registration: "automodein" gives setonautomodein and
// delonautomodein, so a new event needs just its slot and a row here.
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
    // Names and values are converted one by one, as the log text is UTF-8.
    std::string text = e.Where(b) + "[" + e.ToUtf8(b.name);
    for (const auto& [key, value] : b.params) text += " " + e.ToUtf8(key) + "=\"" + e.ToUtf8(value) + "\"";
    return text + "]";
}

// Key codes index the input table: anything outside it is refused with a
// log line. True when code is usable.
bool ValidKey(const CVelmora& e, const CScriptBlock& b, int code) {
    if (code >= 0 && code < 256) return true;
    Log(1, "%s キーコード %d は範囲外です（0～255）。", Describe(e, b).c_str(), code);
    return false;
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
        // Cleared before binding, so keys replaces the role's earlier keys instead of adding to
        // them; without keys the role ends up unbound.
        e.KeyConfig().ClearRole(role);
        if (!b.Has("keys")) return;
        for (const std::string& key : SplitComma(b.Get("keys"))) {
            const int code = std::atoi(key.c_str());
            // A refused code does not stop the list: "13,300,32" binds 13 and 32 and logs 300.
            if (ValidKey(e, b, code)) e.KeyConfig().Bind(role, code);
        }
    });
    t.Register("mouse", [](CScriptBlock& b, bool) {
        // Needs both coordinates; with one missing the pointer stays put.
        if (b.Has("left") && b.Has("top")) CInput::Instance().SetMousePosition(b.GetInt("left", 0), b.GetInt("top", 0));
    });
    t.Register("rclick", [&e](CScriptBlock& b, bool) {
        // A missing allow enables the routine, while a missing file keeps the earlier one.
        e.RightClick().enabled = b.GetBool("allow", true);
        if (b.Has("file")) e.RightClick().file = b.Get("file");
    });
    // Prepares the block in place with the script current at setting time, since the cursor may be
    // in another script when the event fires. The caller then stores a copy.
    auto action = [&e](CScriptBlock& b) -> CScriptBlock& {
        LeadBackToScript(b, e.Caret().script);
        return b;
    };
    t.Register("setonpush", [&e, action](CScriptBlock& b, bool) {
        const int key = b.GetInt("key", 0);
        // Replaces an earlier action for the same key. The check comes first, so no entry is
        // created for a refused code.
        if (ValidKey(e, b, key)) e.EventActions().keyPush[key] = action(b);
    });
    t.Register("delonpush", [&e](CScriptBlock& b, bool) {
        const int key = b.GetInt("key", 0);
        if (ValidKey(e, b, key)) e.EventActions().keyPush.erase(key);
    });
    for (const SSlotName& s : kSlots) {
        // The slot and the action helper are captured by value because both are gone once
        // registration ends; the engine is held by reference and must outlive the handlers.
        t.Register(std::string("seton") + s.suffix,
                   [&e, action, slot = s.slot](CScriptBlock& b, bool) { e.EventActions().slots[slot] = action(b); });
        // Clearing assigns an empty block, as the slots are a fixed array with nothing to erase.
        t.Register(std::string("delon") + s.suffix,
                   [&e, slot = s.slot](CScriptBlock&, bool) { e.EventActions().slots[slot] = CScriptBlock{}; });
    }
}

}  // namespace velmora
