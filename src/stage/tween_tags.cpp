// Tweens from scripts: one property of a layer or message layer moved over
// time, chains of them, and the text effect definitions of message layers.
#include <algorithm>

#include "base/log.h"
#include "layer/tween/easing.h"
#include "layer/tween/int_tween.h"
#include "layer/tween/tween_property.h"
#include "layer/tween/tween_registry.h"
#include "stage/layer_tags.h"
#include "stage/stage.h"

namespace velmora {

namespace {

// Scripts give these two properties in percent, while layers hold them as fixed point with 65536
// for 100 percent.
bool IsScale(ETweenProperty property) { return property == TWEEN_XSCALE || property == TWEEN_YSCALE; }

}  // namespace

// Builds one tween from the tag and either adds it to the open tween set or registers it and
// starts it on its target. Outside a replay it also leaves a record from which a restored game can
// rebuild the result.
void CLayerTags::Lytween(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    STarget target = Resolve(id);
    if (!target) {
        LogNotFound(block, "id", id);
        return;
    }
    const std::string param(block.Get("param"));
    const std::optional<ETweenProperty> property = FindTweenProperty(param);
    if (!property) return;

    // The script's own numbers are kept beside the converted ones, because the record written at
    // the end must hold percentages again.
    const int fromValue = block.GetInt("from", 0), toValue = block.GetInt("to", 0);
    const int from = IsScale(*property) ? PercentToScale(fromValue) : fromValue;
    const int to = IsScale(*property) ? PercentToScale(toValue) : toValue;
    const int time = block.GetInt("time", block.GetInt("msec", 0));
    const bool hasRepeat = block.Has("loop") || block.Has("repeat");
    const int repeat = block.GetInt("loop", block.GetInt("repeat", 0));
    // A repeat count rules out yoyo, even when that count is 0.
    const int yoyo = hasRepeat ? 0 : block.GetInt("yoyo", 0);
    const bool sync = block.GetBool("sync", false);
    const bool remove = block.GetBool("delete", false);

    // The setter holds its target weakly, so a running tween does not keep a deleted layer alive.
    std::function<void(int)> setter =
        target.node ? MakePropertySetter(std::weak_ptr<CVelmoraLayer>(target.node), *property)
                    : MakePropertySetter(std::weak_ptr<IDisplayObject>(target.messageLayer), *property);
    auto tween = std::make_unique<CIntTween>(setter, from, to, time, block.GetInt("delay", 0));
    tween->SetEase(FindEase(block.Get("ease")).value_or(EASE_LINEAR));
    tween->SetRepeat(repeat);
    tween->SetYoyo(yoyo);

    // A tween gets one finish action at most: sync comes before delete, and delete before the
    // event action.
    if (sync) {
        // A replayed tween runs while the game is being restored, when no
        // one waits for it.
        if (!replay) {
            // Inside a tween set the script must still reach /tweenset,
            // which starts the set and then waits.
            if (m_builder.IsBuilding())
                m_builder.SetWaits();
            else
                m_host.WaitForTween();
            tween->SetOnFinish(Guard([this] { m_host.EndTweenWait(); }));
        }
    } else if (remove) {
        // Only the id is captured, so the layer is looked up by name when the tween ends.
        tween->SetOnFinish(Guard([this, id, replay] { DeleteLayer(id, replay); }));
    } else if (block.Has("file") || block.Has("label") || block.Has("handler")) {
        tween->SetOnFinish(Guard([this, action = block] { m_host.RunEventAction(action); }));
    }

    if (m_builder.IsBuilding()) {
        m_builder.Append(std::move(tween), id);
    } else {
        // The start value is applied at once, so the target does not show its old value until the
        // tween's first step or during a delay. Tweens in a set skip this, since an earlier one in
        // the chain may still have to run.
        setter(from);
        const int tweenId = TweenRegistry().RegisterTween(std::move(tween));
        if (target.node)
            target.node->AddTween(tweenId);
        else
            m_stage.GetMessageLayerTweens()[target.messageLayerName].Add(tweenId);
    }

    if (replay) return;
    // An endless tween has no end value to record, and a deleting one ends with no layer, so the
    // tag itself is recorded and replayed.
    if (repeat == -1 || yoyo == -1 || remove) {
        m_host.AppendRecord(id, block);
        return;
    }
    // A restored game shows a finished tween at its end value.
    CScriptBlock end("lyprop", block.line);
    end.params.Set("id", id);
    // An odd yoyo count ends on the way back: from 0 to 100 with yoyo 1 is recorded as 0, with
    // yoyo 2 as 100.
    end.params.Set(param, std::to_string(!hasRepeat && yoyo % 2 == 1 ? fromValue : toValue));
    m_host.AppendRecord(id, end);
}

// Finishes the target's running tweens and replaces their records with one lyprop that holds the
// values then shown.
void CLayerTags::Lytweendel(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    STarget target = Resolve(id);
    if (!target) return;
    bool hadTweens = false;
    if (target.node) {
        // This is asked before finishing, which may leave the set empty.
        hadTweens = !target.node->GetTweens().empty();
        target.node->FinishTweens();
    } else {
        auto& sets = m_stage.GetMessageLayerTweens();
        if (auto it = sets.find(target.messageLayerName); it != sets.end()) {
            hadTweens = !it->second.IsEmpty();
            it->second.FinishAll();
        }
    }
    // During a replay the record is the source being read, so it is left as it is.
    if (replay) return;
    m_host.RemoveRecords(id, "lytween");
    // Endless tweens were recorded as themselves; the values they were
    // finished at take their place, so a restored game shows them too.
    std::shared_ptr<IDisplayObject> shown = target.node ? target.node->GetBackContent() : target.messageLayer;
    if (!hadTweens || !shown) return;
    // Adding half of 65536 rounds to the nearest percent: 21626 gives 33, where plain division
    // would give 32. The 64-bit product keeps large scales from overflowing.
    auto percent = [](int scale) { return std::to_string((int64_t(scale) * 100 + 32768) / 65536); };
    CScriptBlock end("lyprop", block.line);
    end.params = {{"id", id},
                  {"left", std::to_string(shown->GetX())},
                  {"top", std::to_string(shown->GetY())},
                  {"alpha", std::to_string(shown->GetAlpha())},
                  {"xscale", percent(shown->GetXScale())},
                  {"yscale", percent(shown->GetYScale())},
                  {"rotate", std::to_string(shown->GetRotate())}};
    m_host.AppendRecord(id, end);
}

void CLayerTags::Tweenset(CScriptBlock&, bool) { m_builder.Begin(); }

// Closes the set begun by Tweenset. Each layer it touched gets the id of the whole chain, so
// finishing the tweens of one of them reaches the chain; ids that no longer resolve are passed
// over.
void CLayerTags::EndTweenset(CScriptBlock&, bool) {
    const std::optional<CTweenQueueBuilder::SBuilt> built = m_builder.End();
    if (!built) return;
    for (const std::string& id : built->touched) {
        STarget target = Resolve(id);
        if (target.node)
            target.node->AddTween(built->id);
        else if (target.messageLayer)
            m_stage.GetMessageLayerTweens()[target.messageLayerName].Add(built->id);
    }
    // The wait that sync tweens asked for while the set was being built starts only here, once the
    // chain is attached.
    if (built->waits) m_host.WaitForTween();
}

void CLayerTags::Scetween(CScriptBlock& block, bool) {
    static const char* const kTypes[] = {
        "in", "out", "show", "hide", "backlog_down_in", "backlog_down_out", "backlog_up_in", "backlog_up_out"};
    const std::string type(block.Get("type"));
    if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) return;
    const std::string mode(block.Get("mode"));
    if (mode != "init" && mode != "add") return;
    std::list<CTweenInfo>* list = m_host.SceneTweens(type);
    if (!list) return;
    if (mode == "init") {
        list->clear();
        return;
    }
    CTweenInfo info;
    std::string_view param = block.Get("param");
    constexpr std::string_view kEntire = "entire";
    // The prefix is a flag joined to the property name: "entirealpha" sets entire and leaves
    // "alpha" to look up.
    if (param.starts_with(kEntire)) {
        info.entire = true;
        param.remove_prefix(kEntire.size());
    }
    if (std::optional<ETweenProperty> property = FindTweenProperty(param)) info.property = *property;
    // A missing or unknown ease stays marked as unset instead of becoming linear as in Lytween.
    info.ease = block.Has("ease") ? FindEase(block.Get("ease")).value_or(EASE_UNSET) : EASE_UNSET;
    info.diff = block.GetInt("diff", 0);
    if (IsScale(ETweenProperty(info.property))) info.diff = PercentToScale(info.diff);
    info.delay = block.GetInt("delay", 0);
    info.time = block.GetInt("time", block.GetInt("msec", 0));
    info.randomDelay = block.GetBool("randomdelay", false);
    info.out = !(type == "in" || type == "show" || type == "backlog_down_in" || type == "backlog_up_in");
    list->push_back(info);
}

}  // namespace velmora
