/*
 * Connects the message tags to the stage, the executor's queue and the save data. Text blocks are
 * recorded per layer while a page fills; at its end they can go to the backlog and are then
 * erased. EndPageBacklog therefore has to run before EndPageRecords.
 */
#include "engine/message_host.h"

#include "engine/velmora.h"
#include "save/saved_object.h"

namespace velmora {

std::string CMessageHost::Where(const CScriptBlock& block) const { return m_engine.Where(block); }

std::string CMessageHost::ToUtf8(std::string_view text) const { return m_engine.ToUtf8(text); }

bool CMessageHost::IsFastForward() const { return m_engine.IsFastForward(); }

CVelmoraVariables& CMessageHost::Variables() { return m_engine.Variables(); }

CTextLayer* CMessageHost::CurrentLayer() { return m_engine.Stage().CurrentMessageLayer(); }

std::string CMessageHost::CurrentLayerName() const { return m_engine.Stage().CurrentMessageLayerName(); }

void CMessageHost::SelectLayer(const std::string& name, int attach) {
    m_engine.Stage().SelectMessageLayer(name, attach);
}

// The list belongs to the engine and is chosen for the current layer.
const std::list<CTweenInfo>& CMessageHost::SceneTweens(ESceneList list) {
    return m_engine.SceneTweenList(list, CurrentLayerName());
}

void CMessageHost::RemoveGlyph() { m_engine.RemoveClickGlyph(); }

// Inserted at the front in their own order: with c waiting, a and b give a, b, c.
void CMessageHost::RunNext(std::vector<CScriptBlock> blocks) {
    auto& pending = m_engine.Caret().pendingBlocks;
    pending.insert(pending.begin(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
}

std::string CMessageHost::CurrentScript() const { return m_engine.Caret().script; }

void CMessageHost::RunLinkAction(const CScriptBlock& action) {
    m_engine.OnLayerEvent(LAYER_EVENT_CLICK, false, action);
}

// Filed under the layer selected at this moment, so select the layer first.
void CMessageHost::RecordText(const CScriptBlock& block) {
    m_engine.SaveData().textRecords[CurrentLayerName()].push_back(block);
}

void CMessageHost::EndPageRecords(const std::deque<CFontProperty>& fonts) {
    const std::string name = CurrentLayerName();
    CSaveData& save = m_engine.SaveData();
    save.textRecords.erase(name);
    // A change of the layer's place made during the page takes effect for
    // the records now that the page is gone.
    if (auto waiting = save.secondMessageLayerRecords.find(name); waiting != save.secondMessageLayerRecords.end()) {
        save.messageLayerRecords[name] = std::move(waiting->second);
        save.secondMessageLayerRecords.erase(waiting);
    }
    // Replaces the old list, so the record holds the fonts passed at this page's end and not a
    // history.
    auto& kept = save.fontRecords[name];
    kept.clear();
    for (const CFontProperty& property : fonts) kept.emplace_back(property);
}

void CMessageHost::EndPageBacklog(const CScriptBlock& rp, const std::deque<CFontProperty>& fonts) {
    const SHideBacklog& settings = m_engine.HideBacklog();
    CTextLayer* layer = CurrentLayer();
    // The tag's own "backlog" parameter overrides the writePages setting.
    if (!rp.GetBool("backlog", settings.writePages) || !layer) return;
    const auto& records = m_engine.SaveData().textRecords;
    const auto page = records.find(CurrentLayerName());
    // A page without recorded text adds nothing to the backlog.
    if (page == records.end()) return;
    m_engine.Backlog().AddPage(*layer, fonts, {page->second.begin(), page->second.end()}, settings.includeFont,
                               m_engine.Variables().GetString("s.backlog.annotation"));
}

// Records the block that sets up a layer. A new place given while the page has text is parked
// until EndPageRecords, because the recorded text still belongs to the old place.
void CMessageHost::RecordMessageLayer(const std::string& name, const CScriptBlock& block) {
    CSaveData& save = m_engine.SaveData();
    const bool known = save.messageLayerRecords.count(name) != 0;
    // Only a change of place makes a known layer differ from its record.
    if (known && !block.Has("layered")) return;
    const auto page = save.textRecords.find(name);
    // A later change on the same page replaces the parked one.
    if (known && page != save.textRecords.end() && !page->second.empty()) {
        save.secondMessageLayerRecords[name] = block;
        return;
    }
    save.messageLayerRecords[name] = block;
    // An older parked change must go, or the end of the page would put it over this newer record.
    save.secondMessageLayerRecords.erase(name);
}

}  // namespace velmora
