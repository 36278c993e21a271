// The backlog's tags: `backlog` (whether and how it opens), `backloglayer`
// (its layer, the scroll view, what `rp` writes, getters and margins) and
// `writebacklog`; and the engine's backlog hooks.
#include "engine/comma_list.h"
#include "engine/register_tags.h"
#include "engine/velmora.h"

namespace velmora {

namespace {

// Most settings keep their value when the tag does not name them. The entry of the current message
// layer is the exception: it is rewritten on each run.
void BacklogTag(CVelmora& e, const CScriptBlock& b) {
    SHideBacklog& settings = e.HideBacklog();
    settings.backlogEnabled = b.GetBool("allow", settings.backlogEnabled);
    settings.includeFont = b.GetBool("includefont", settings.includeFont);
    if (b.Has("messagelayer")) {
        settings.backlogLayer = b.Get("messagelayer");
        if (!e.Stage().FindMessageLayer(settings.backlogLayer)) {
            // Copied before the first selection changes it. Selecting it again afterwards matters
            // below, where the entry is looked up under the current layer's name.
            const std::string current = e.Stage().CurrentMessageLayerName();
            e.Stage().SelectMessageLayer(settings.backlogLayer, 0);
            e.Stage().SelectMessageLayer(current, 0);
        }
    }
    auto& own = settings.backlogLayers[e.Stage().CurrentMessageLayerName()];
    // The flag tells a given `layer`, even an empty one, from none at all. A tag without `layer`
    // resets an entry made earlier.
    own = b.Has("layer") ? std::pair{true, b.Get("layer")} : std::pair{false, std::string()};
    if (b.Has("hide")) {
        // The new list replaces the old one rather than adding to it: "a,,b" leaves a and b, and
        // an empty `hide` leaves nothing.
        settings.backlogHideLayers.clear();
        for (const std::string& name : SplitComma(b.Get("hide")))
            if (!name.empty()) settings.backlogHideLayers.insert(name);
    }
    if (b.GetBool("clear", false)) e.Backlog().Clear();
}

// The parts run in this fixed order, however the tag lists its parameters. Getters therefore see
// the effect of a `bind` or `clear` in the same tag, but are read before its new margins are set.
void BacklogLayerTag(CVelmora& e, const CScriptBlock& b) {
    SHideBacklog& settings = e.HideBacklog();
    CBackLog& backlog = e.Backlog();
    if (b.Has("id")) settings.backlogLayer = b.Get("id");
    if (b.Has("write")) settings.writePages = b.IsSet("write");
    if (b.Has("includefont")) settings.includeFont = b.IsSet("includefont");
    if (b.Has("bind")) {
        const std::string name(b.Get("bind"));
        // The one parameter both names the layer and switches the binding off. Switching off takes
        // the object from the stage, forgets the name and closes the backlog.
        if (!b.IsSet("bind")) {
            if (!settings.boundName.empty()) e.Stage().SetRootChild(settings.boundName, nullptr);
            settings.boundName.clear();
            backlog.Close();
        } else if (settings.boundName != name || !e.Stage().HasLayer(name)) {
            // The object hangs under one name at a time: going from "a" to "b" empties "a" first.
            // Binding the same name again does something only when the stage no longer has that
            // layer.
            if (!settings.boundName.empty() && settings.boundName != name)
                e.Stage().SetRootChild(settings.boundName, nullptr);
            e.Stage().SetRootChild(name, e.BacklogObject());
            settings.boundName = name;
        }
    }
    // The presence of `clear` is enough, whatever its value. When the displayed minimum is not -1
    // the request is dropped, not kept for later, whereas `clear` on the `backlog` tag does not
    // depend on what is displayed.
    if (b.Has("clear") && backlog.GetDisplayedMin() == -1) backlog.Clear();
    CVelmoraVariables& vars = e.Variables();
    const std::pair<const char*, int> getters[] = {
        {"get_page_size", backlog.GetPageCount()},
        {"get_displayed_page_min", backlog.GetDisplayedMin()},
        {"get_displayed_page_max", backlog.GetDisplayedMax()},
        {"get_scroll_max", backlog.GetScrollMax()},
    };
    for (const auto& [key, value] : getters)
        if (b.Has(key)) vars.SetInt(b.Get(key), value);
    if (b.Has("page")) {
        // For a number without a page, the variables named by the page getters keep their old
        // values.
        if (const CBackLog::CPage* page = backlog.GetPage(b.GetInt("page", -1))) {
            if (b.Has("get_page_annotation")) vars.SetString(b.Get("get_page_annotation"), page->annotation);
            if (b.Has("get_page_offset")) vars.SetInt(b.Get("get_page_offset"), page->offset);
        }
    }
    if (b.Has("set_margin_top")) backlog.SetMarginTop(b.GetInt("set_margin_top", 0));
    if (b.Has("set_margin_middle")) backlog.SetMarginMiddle(b.GetInt("set_margin_middle", 0));
    if (b.Has("set_margin_bottom")) backlog.SetMarginBottom(b.GetInt("set_margin_bottom", 0));
}

}  // namespace

// The handlers and hooks capture the engine by reference, so it must outlive every call made
// through them.
void RegisterBacklogTags(CVelmora& engine) {
    CTagTable& tags = engine.Tags();
    tags.Register("backlog", [&engine](CScriptBlock& b, bool) { BacklogTag(engine, b); });
    tags.Register("backloglayer", [&engine](CScriptBlock& b, bool) { BacklogLayerTag(engine, b); });
    tags.Register("writebacklog",
                  [&engine](CScriptBlock& b, bool) { engine.HideBacklog().writePages = b.GetBool("mode", false); });
    CEngineHooks& hooks = engine.Hooks();
    // The layer is looked up by name at each opening, so the hook holds no layer between openings.
    hooks.openBacklog = [&engine](const std::string& layer) {
        return engine.Backlog().Open(engine.Stage().FindMessageLayer(layer));
    };
    hooks.scrollBacklog = [&engine](bool back, bool forward) { return engine.Backlog().Step(back, forward); };
    hooks.closeBacklog = [&engine] { engine.Backlog().Close(); };
}

}  // namespace velmora
