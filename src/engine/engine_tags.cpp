// Engine tags: waits, modes, hiding, glyph settings, reset.
#include "base/log.h"
#include "engine/comma_list.h"
#include "engine/register_tags.h"
#include "engine/velmora.h"

namespace velmora {

namespace {

// Splits at "," where a "\" before a comma keeps it in the item.
std::vector<std::string> SplitEscaped(const std::string& data) {
    // Begins with one empty item, so there is always a back() to append to. The text a\,b,c gives
    // "a,b" and "c"; a backslash before anything else is kept.
    std::vector<std::string> items(1);
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\\' && i + 1 < data.size() && data[i + 1] == ',') {
            items.back() += ',';
            ++i;
        } else if (data[i] == ',') {
            items.emplace_back();
        } else {
            items.back() += data[i];
        }
    }
    return items;
}

// The reveal of "@": the in list, or nothing while fast-forwarding.
void Reveal(CVelmora& e, bool evenWhenFast) {
    if (CTextLayer* layer = e.Stage().CurrentMessageLayer())
        e.ShowText(*layer, e.IsFastForward() && !evenWhenFast ? ESceneList::NONE : ESceneList::IN, true);
}

// Sets one wait condition, then the status. The first match wins: se, video, a nonzero scenario,
// then time, so a time given beside se is ignored.
void Wait(CVelmora& e, CScriptBlock& b) {
    int input = b.GetInt("input", 0);
    // Returns before the cursor is touched, so fast-forwarding passes input="2" without waiting.
    if (input == 2 && e.IsFastForward()) return;
    CCaret& c = e.Caret();
    int scenario = b.GetInt("scenario", 0);
    if (b.Has("se")) {
        c.waitForSound = true;
        c.soundHandle = e.Sound().EffectHandle(std::string(b.Get("se")));
    } else if (b.Has("video")) {
        c.waitForVideo = true;
        c.videoLayer = b.Get("video");
    } else if (b.Has("scenario") && scenario != 0) {
        if (scenario == 1) {
            c.waitForReveal = true;
            // Passes true so that the text is revealed through the in list even while
            // fast-forwarding.
            Reveal(e, true);
        } else if (scenario == 2) {
            c.waitForClear = true;
        }
    } else {
        // Unsigned milliseconds wrap: now 4294967290 plus 6 gives 0, which WaitDeadline turns into
        // 1. A missing time makes the deadline the current time.
        c.waitUntil = WaitDeadline(e.Now() + static_cast<uint32_t>(b.GetInt("time", 0)));
        Reveal(e, false);
    }
    if (input == 1) {
        c.clickWaitByWait = true;
        e.SetStatus(STATUS_CLICK_WAIT);
        // SetStatus leaves the flag alone for 1; keep it for the glyph rule.
        c.clickWaitByWait = true;
    } else {
        e.SetStatus(STATUS_WAITING);
    }
}

// Three commands only leave a flag and yield for a frame; the others act at once, and an unknown
// command does nothing.
void Exec(CVelmora& e, CScriptBlock& b) {
    const std::string command(b.Get("command"));
    SRightClick& requests = e.RightClick();
    bool request = true;
    if (command == "rclick")
        requests.request = true;
    else if (command == "hide")
        requests.hideRequest = true;
    else if (command == "backlog")
        requests.backlogRequest = true;
    else
        request = false;
    if (request) {
        // The script goes on next frame; the request waits for a click wait.
        e.Caret().waitUntil = WaitDeadline(e.Now());
        e.SetStatus(STATUS_WAITING);
        return;
    }
    // automode only switches on, while skip toggles.
    if (command == "automode")
        e.SetAutoMode(true, true);
    else if (command == "skip")
        e.SetCommandSkip(!e.Modes().commandSkip, true);
    else if (command == "fullscreen")
        e.ToggleFullscreen();
}

// Changes the settings of the current message layer. Without rplayer the page glyph becomes a copy
// of the line glyph: layer="a" left="10" puts both on a at x 10, replacing an earlier page
// setting.
void Glyph(CVelmora& e, CScriptBlock& b) {
    CGlyphInfo& g = e.CurrentGlyphInfo();
    if (b.Has("layer")) {
        g.lineConfigured = true;
        g.lineLayer = b.Get("layer");
        e.Stage().SetLayerVisible(g.lineLayer, false);
    } else {
        // Only the flag is cleared; the old layer name stays stored.
        g.lineConfigured = false;
    }
    // Must be read before the page branch, which may copy these values. A missing offset keeps its
    // earlier value.
    g.lineX = b.GetInt("left", g.lineX);
    g.lineY = b.GetInt("top", g.lineY);
    if (b.Has("rplayer")) {
        g.pageConfigured = true;
        g.pageLayer = b.Get("rplayer");
        g.pageX = b.GetInt("rpleft", g.pageX);
        g.pageY = b.GetInt("rptop", g.pageY);
        e.Stage().SetLayerVisible(g.pageLayer, false);
    } else {
        g.pageConfigured = g.lineConfigured;
        g.pageLayer = g.lineLayer;
        g.pageX = g.lineX;
        g.pageY = g.lineY;
    }
    g.homing = b.GetBool("homing", g.homing);
}

void AutoModeSettings(CVelmora& e, CScriptBlock& b) {
    SModeSettings& settings = e.ModeSettings();
    // Stored per message layer; without a layer parameter the entry is marked as unset, not
    // erased.
    settings.autoModeIndicators[e.Stage().CurrentMessageLayerName()] =
        b.Has("layer") ? std::make_pair(true, b.Get("layer")) : std::make_pair(false, std::string());
    settings.stopByClick = b.GetBool("stopbyclick", settings.stopByClick);
    settings.stopEndsAutoMode = b.GetBool("stopbystop", settings.stopEndsAutoMode);
    if (b.Has("syncse")) settings.syncSe = SplitComma(b.Get("syncse"));
    // A missing allow counts as true, so changing another setting alone also allows auto mode
    // again.
    e.SetAutoModeAllowed(b.GetBool("allow", true));
}

}  // namespace

void RegisterEngineTags(CVelmora& e) {
    CTagTable& t = e.Tags();
    t.Register("@", [&e](CScriptBlock&, bool) {
        Reveal(e, false);
        e.SetStatus(STATUS_CLICK_WAIT);
    });
    t.Register("stop", [&e](CScriptBlock&, bool) {
        Reveal(e, false);
        e.SetStatus(STATUS_STOPPED);
        if (e.ModeSettings().stopEndsAutoMode) e.SetAutoMode(false, false);
    });
    t.Register("wait", [&e](CScriptBlock& b, bool) { Wait(e, b); });
    t.Register("exec", [&e](CScriptBlock& b, bool) { Exec(e, b); });
    t.Register("tag", [&e](CScriptBlock& b, bool internal) {
        std::vector<std::string> items = SplitEscaped(std::string(b.Get("data")));
        // A name plus key and value pairs makes an odd count: "wait,time,500" has 3 items and
        // runs, "wait,time" has 2 and is refused. The name may not be empty.
        if (!b.Has("data") || items.size() % 2 == 0 || items[0].empty()) {
            Log(1, "%sパラメータが不正です。", e.Where(b).c_str());
            return;
        }
        CScriptBlock run(items[0], b.line);
        std::vector<std::pair<std::string, std::string>> entries;
        for (size_t i = 1; i + 1 < items.size(); i += 2) entries.emplace_back(items[i], items[i + 1]);
        run.params.Assign(entries);
        // Runs the built block at once, with the internal flag of the outer tag.
        e.ExecuteBlock(run, internal);
    });
    t.Register("skip", [&e](CScriptBlock& b, bool) {
        e.SetSkipAllowed(b.GetBool("allow", true));
        // unread keeps its earlier value when missing, whereas allow falls back to true.
        e.ModeSettings().skipUnread = b.GetBool("unread", e.ModeSettings().skipUnread);
    });
    t.Register("automode", [&e](CScriptBlock& b, bool) { AutoModeSettings(e, b); });
    t.Register("alreadyread", [&e](CScriptBlock& b, bool) { e.AlreadyRead().tracking = b.GetBool("mode", true); });
    t.Register("hide", [&e](CScriptBlock& b, bool) {
        SHideBacklog& hide = e.HideBacklog();
        hide.hideEnabled = b.GetBool("allow", true);
        if (b.Has("window")) {
            // The new list replaces the old one. An empty window leaves no layers, because
            // SplitComma's single empty item is dropped below.
            hide.hideLayers.clear();
            for (const std::string& name : SplitComma(b.Get("window")))
                if (!name.empty()) hide.hideLayers.insert(name);
        }
    });
    t.Register("glyph", [&e](CScriptBlock& b, bool) { Glyph(e, b); });
    t.Register("reset", [&e](CScriptBlock&, bool) { e.Restart(); });
    t.Register("autosave", [&e](CScriptBlock& b, bool) {
        const std::string allow(b.Get("allow"));
        // Accepts exactly one digit from 0 to 2; a missing or different value leaves the mode
        // unchanged.
        if (allow == "0" || allow == "1" || allow == "2") e.SetAutosaveMode(allow[0] - '0');
    });
    // These names are registered as tags, but this handler has no effect.
    auto nothing = [](CScriptBlock&, bool) {};
    for (const char* name : {"lua", "statusbar", "direction", "vibrate"}) t.Register(name, nothing);
}

}  // namespace velmora
