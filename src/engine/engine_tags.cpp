// Engine tags: waits, modes, hiding, glyph settings, reset.
#include "base/log.h"
#include "engine/comma_list.h"
#include "engine/velmora.h"

namespace velmora {

namespace {

// Splits at "," where a "\" before a comma keeps it in the item.
std::vector<std::string> SplitEscaped(const std::string& data) {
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

}  // namespace

class CEngineTags {
public:
    static void Register(CVelmora& e);

private:
    // The reveal of "@": the in list, or nothing while fast-forwarding.
    static void Reveal(CVelmora& e, bool evenWhenFast) {
        if (IMessageLayer* layer = e.m_stage->CurrentMessageLayer())
            layer->Show(e.IsFastForward() && !evenWhenFast ? ESceneList::NONE : ESceneList::IN, true);
    }
    // 0 means "no timed wait", so a deadline that lands on 0 moves by 1 ms.
    static uint32_t Deadline(uint32_t when) { return when == 0 ? 1 : when; }
    static void Wait(CVelmora& e, CScriptBlock& b);
    static void Exec(CVelmora& e, CScriptBlock& b);
    static void Glyph(CVelmora& e, CScriptBlock& b);
    static void Reset(CVelmora& e);
};

void CEngineTags::Wait(CVelmora& e, CScriptBlock& b) {
    int input = b.GetInt("input", 0);
    if (input == 2 && e.IsFastForward()) return;
    CCaret& c = e.m_caret;
    int scenario = b.GetInt("scenario", 0);
    if (b.Has("se")) {
        c.waitForSound = true;
        c.soundHandle = e.m_hooks.soundEffectHandle ? e.m_hooks.soundEffectHandle(b.Get("se")) : 0;
    } else if (b.Has("video")) {
        c.waitForVideo = true;
        c.videoLayer = b.Get("video");
    } else if (b.Has("scenario") && scenario != 0) {
        if (scenario == 1) {
            c.waitForReveal = true;
            Reveal(e, true);
        } else if (scenario == 2) {
            c.waitForClear = true;
        }
    } else {
        c.waitUntil = Deadline(e.m_now + static_cast<uint32_t>(b.GetInt("time", 0)));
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

void CEngineTags::Exec(CVelmora& e, CScriptBlock& b) {
    const std::string& command = b.Get("command");
    bool request = true;
    if (command == "rclick")
        e.m_rclickRequest = true;
    else if (command == "hide")
        e.m_hideRequest = true;
    else if (command == "backlog")
        e.m_backlogRequest = true;
    else
        request = false;
    if (request) {
        // The script goes on next frame; the request waits for a click wait.
        e.m_caret.waitUntil = Deadline(e.m_now);
        e.SetStatus(STATUS_WAITING);
        return;
    }
    if (command == "automode")
        e.SetAutoMode(true, true);
    else if (command == "skip")
        e.SetCommandSkip(!e.m_commandSkip, true);
    else if (command == "fullscreen")
        e.ToggleFullscreen();
}

void CEngineTags::Glyph(CVelmora& e, CScriptBlock& b) {
    CGlyphInfo& g = e.GlyphInfo();
    if (b.Has("layer")) {
        g.lineConfigured = true;
        g.lineLayer = b.Get("layer");
        e.m_stage->SetLayerVisible(g.lineLayer, false);
    } else {
        g.lineConfigured = false;
    }
    g.lineX = b.GetInt("left", g.lineX);
    g.lineY = b.GetInt("top", g.lineY);
    if (b.Has("rplayer")) {
        g.pageConfigured = true;
        g.pageLayer = b.Get("rplayer");
        g.pageX = b.GetInt("rpleft", g.pageX);
        g.pageY = b.GetInt("rptop", g.pageY);
        e.m_stage->SetLayerVisible(g.pageLayer, false);
    } else {
        g.pageConfigured = g.lineConfigured;
        g.pageLayer = g.lineLayer;
        g.pageX = g.lineX;
        g.pageY = g.lineY;
    }
    g.homing = b.GetBool("homing", g.homing);
}

void CEngineTags::Reset(CVelmora& e) {
    e.WriteSystemData(true);
    if (e.Init()) Log(1, "%s", "起動スクリプトの読み込みに失敗しました。");
    e.SetStatus(STATUS_FADE);
    e.m_fadeEnd = e.m_now + 1000;
    e.m_stage->StartFade([&e] { e.Resume(); });
}

void CEngineTags::Register(CVelmora& e) {
    CTagTable& t = e.m_tags;
    t.Register("@", [&e](CScriptBlock&, bool) {
        Reveal(e, false);
        e.SetStatus(STATUS_CLICK_WAIT);
    });
    t.Register("stop", [&e](CScriptBlock&, bool) {
        Reveal(e, false);
        e.SetStatus(STATUS_STOPPED);
        if (e.m_stopEndsAutoMode) e.SetAutoMode(false, false);
    });
    t.Register("wait", [&e](CScriptBlock& b, bool) { Wait(e, b); });
    t.Register("exec", [&e](CScriptBlock& b, bool) { Exec(e, b); });
    t.Register("tag", [&e](CScriptBlock& b, bool internal) {
        std::vector<std::string> items = SplitEscaped(b.Get("data"));
        if (!b.Has("data") || items.size() % 2 == 0 || items[0].empty()) {
            Log(1, "%sパラメータが不正です。", e.Where(b).c_str());
            return;
        }
        CScriptBlock run(items[0], b.line);
        for (size_t i = 1; i + 1 < items.size(); i += 2) run.params[items[i]] = items[i + 1];
        e.ExecuteBlock(run, internal);
    });
    t.Register("skip", [&e](CScriptBlock& b, bool) {
        e.SetSkipAllowed(b.GetBool("allow", true));
        e.m_skipUnread = b.GetBool("unread", e.m_skipUnread);
    });
    t.Register("automode", [&e](CScriptBlock& b, bool) {
        auto& indicator = e.m_autoModeIndicators[e.m_stage->CurrentMessageLayerName()];
        indicator = b.Has("layer") ? std::make_pair(true, b.Get("layer")) : std::make_pair(false, std::string());
        e.m_stopByClick = b.GetBool("stopbyclick", e.m_stopByClick);
        e.m_stopEndsAutoMode = b.GetBool("stopbystop", e.m_stopEndsAutoMode);
        if (b.Has("syncse")) e.m_syncSe = SplitComma(b.Get("syncse"));
        e.SetAutoModeAllowed(b.GetBool("allow", true));
    });
    t.Register("alreadyread", [&e](CScriptBlock& b, bool) { e.m_alreadyReadTracking = b.GetBool("mode", true); });
    t.Register("hide", [&e](CScriptBlock& b, bool) {
        e.m_hideEnabled = b.GetBool("allow", true);
        if (b.Has("window")) {
            e.m_hideLayers.clear();
            for (const std::string& name : SplitComma(b.Get("window")))
                if (!name.empty()) e.m_hideLayers.insert(name);
        }
    });
    t.Register("glyph", [&e](CScriptBlock& b, bool) { Glyph(e, b); });
    t.Register("reset", [&e](CScriptBlock&, bool) { Reset(e); });
    t.Register("autosave", [&e](CScriptBlock& b, bool) {
        const std::string& allow = b.Get("allow");
        if (allow == "0" || allow == "1" || allow == "2") e.m_autosaveMode = allow[0] - '0';
    });
    auto nothing = [](CScriptBlock&, bool) {};
    for (const char* name : {"lua", "statusbar", "direction", "vibrate"}) t.Register(name, nothing);
}

void RegisterEngineTags(CVelmora& engine) { CEngineTags::Register(engine); }

}  // namespace velmora
