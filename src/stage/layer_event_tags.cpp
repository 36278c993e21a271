/*
 * Ties script actions to the mouse events of layers. Register binds the tags, each tag method
 * finds the node by "id" and the event kind by name, and MakeHandler wraps a copy of the block in
 * a handler that passes it to the host when the event comes. A missing node or unknown kind ends a
 * tag silently and unrecorded. Outside a replay the tags also update the host's records.
 */
#include "stage/layer_event_tags.h"

#include <array>
#include <string_view>

#include "layer/velmora_layer.h"
#include "stage/stage.h"

namespace velmora {

namespace {

// The index of a name is its event kind, so the order must match the LAYER_EVENT constants. A name
// left out would leave an empty entry at the end, which a lyevent without a type would then match.
constexpr std::array<std::string_view, LAYER_EVENT_COUNT> kKindNames = {"click",  "rollover", "rollout",
                                                                        "dragin", "drag",     "dragout"};

// Clicks and roll-overs let the layers below have theirs only when asked
// to; the other kinds never use up anything of the frame.
bool IsForced(int kind, const CScriptBlock& block) {
    if (kind != LAYER_EVENT_CLICK && kind != LAYER_EVENT_ROLLOVER) return true;
    return block.GetBool("penetration", false);
}

// The kind of a tag named prefix + kind name ("setonclick").
int KindOfTag(const std::string& name, std::string_view prefix) {
    // For "setonclick" and the prefix "seton" the rest is "click", which gives its index. A name
    // shorter than the prefix is no problem, as substr cuts at the end and the comparison fails.
    std::string_view tag(name);
    if (tag.substr(0, prefix.size()) != prefix) return -1;
    return LayerEventKind(tag.substr(prefix.size()));
}

}  // namespace

void LeadBackToScript(CScriptBlock& action, const std::string& currentScript) {
    if (!action.Has("file") && action.Has("label")) action.params.Set("file", currentScript);
}

int LayerEventKind(std::string_view type) {
    for (size_t kind = 0; kind < kKindNames.size(); ++kind)
        if (kKindNames[kind] == type) return int(kind);
    return -1;
}

void CLayerEventTags::Register(const TagRegistrar& registrar) {
    registrar("lyevent", [this](CScriptBlock& block, bool replay) { Lyevent(block, replay); });
    for (std::string_view kind : kKindNames) {
        // The handler does not capture the kind; SetOn and DelOn read it again from the block's
        // name.
        registrar("seton" + std::string(kind), [this](CScriptBlock& block, bool replay) { SetOn(block, replay); });
        registrar("delon" + std::string(kind), [this](CScriptBlock& block, bool replay) { DelOn(block, replay); });
    }
}

LayerEventHandler CLayerEventTags::MakeHandler(int kind, bool force, const CScriptBlock& action) const {
    // The handler can stay in a layer after this object is gone, so it holds the flag weakly and
    // tests it before touching the host. The host itself is a plain pointer and must live as long
    // as this object.
    return [alive = std::weak_ptr<bool>(m_alive), host = &m_host, kind, force, action] {
        if (auto flag = alive.lock(); flag && *flag) host->OnLayerEvent(kind, force, action);
    };
}

void CLayerEventTags::Lyevent(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    std::shared_ptr<CVelmoraLayer> node = m_stage.GetRootLayer()->FindChild(id);
    const std::string type(block.Get("type"));
    const int kind = LayerEventKind(type);
    if (!node || kind < 0) return;
    const std::string mode(block.Get("mode"));
    const bool image = node->GetKind() == LAYER_SET_LAYER;
    if (mode == "init" || mode == "reset") {
        // The action goes as written: a label alone leads into whatever
        // script runs when the event comes.
        node->SetEventHandler(kind,
                              mode == "init" ? MakeHandler(kind, IsForced(kind, block), block) : LayerEventHandler());
        if (image) node->SetEventEnabled(kind, true);
        if (replay) return;
        // One entry per type: the newest init, or none after a reset.
        m_host.RemoveById(id, "lyevent", {{"type", type}}, true);
        if (mode == "init") m_host.AppendRecord(id, block);
    } else if (mode == "enable") {
        node->SetEventEnabled(kind, true);
        // Enabled is the normal state, so dropping the "disable" record is enough and no "enable"
        // is recorded.
        if (!replay) m_host.RemoveById(id, "lyevent", {{"mode", "disable"}, {"type", type}}, true);
    } else if (mode == "disable") {
        node->SetEventEnabled(kind, false);
        static const std::string kMatch[] = {"mode", "type"};
        if (!replay) m_host.RecordById(block, kMatch, true);
    }
}

void CLayerEventTags::SetOn(CScriptBlock& block, bool replay) {
    // This runs before the handler and the record receive the block, so both carry the script that
    // set the action. Lyevent leaves the label open instead.
    LeadBackToScript(block, m_host.CurrentScript());
    const int kind = KindOfTag(block.name, "seton");
    const std::string id(block.Get("id"));
    std::shared_ptr<CVelmoraLayer> node = m_stage.GetRootLayer()->FindChild(id);
    if (!node || kind < 0) return;
    node->SetEventHandler(kind, MakeHandler(kind, IsForced(kind, block), block));
    if (!replay) m_host.AppendRecord(id, block);
}

void CLayerEventTags::DelOn(CScriptBlock& block, bool replay) {
    const int kind = KindOfTag(block.name, "delon");
    const std::string id(block.Get("id"));
    std::shared_ptr<CVelmoraLayer> node = m_stage.GetRootLayer()->FindChild(id);
    if (!node || kind < 0) return;
    node->SetEventHandler(kind, nullptr);
    if (!replay) m_host.AppendRecord(id, block);
}

}  // namespace velmora
