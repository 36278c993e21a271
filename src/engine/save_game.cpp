#include "engine/save_game.h"

#include <algorithm>
#include <functional>
#include <set>
#include <type_traits>
#include <vector>

#include "base/log.h"
#include "engine/register_tags.h"
#include "engine/velmora.h"
#include "save/saved_backlog.h"
#include "save/saved_object.h"
#include "save/saved_tags.h"

namespace velmora {

namespace {

// Event action slots in field-id order: automode in ... backlog out are
// ids 40 ... 49, the screen-direction action is id 33.
constexpr int kFirstEventActionId = 40;
constexpr int kDirectionActionId = 33;

// Scene tween lists in the engine's order (in, out, show, hide).
constexpr int kSceneTweenIds[] = {13, 14, 59, 60};

// Lua handler names and their field ids.
const std::pair<int, const char*> kLuaHandlerIds[] = {
    {34, "onEnterFrame"}, {38, "onClickWaitIn"}, {50, "onClickWaitOut"}, {69, "onSave"}, {70, "onLoad"},
};

// Writes each field of the list.
class CGameFieldWriter {
public:
    explicit CGameFieldWriter(CArchive& archive) : m_archive(archive) {}
    template <class T>
    void Field(int id, const T& value) {
        m_archive.Write(id, value);
    }
    template <class Get, class Set>
    void Property(int id, Get get, Set) {
        m_archive.Write(id, get());
    }
    void Keys(int id, const CVelmoraKeyConfig& keys) { m_archive.WriteObject(id, keys); }
    void SceneTweens(int id, const CSceneTweenMap& tweens) { WriteSceneTweens(m_archive, id, tweens); }

private:
    CArchive& m_archive;
};

// Reads each present field of the list before anything of the running game
// is touched; Apply puts them in. Missing ids keep what Init gave them.
class CGameFieldLoader {
public:
    explicit CGameFieldLoader(CArchive& archive) : m_archive(archive) {}
    template <class T>
    void Field(int id, T& target) {
        Stage<T>(id, [&target](T&& value) { target = std::move(value); });
    }
    template <class Get, class Set>
    void Property(int id, Get, Set set) {
        Stage<std::decay_t<std::invoke_result_t<Get>>>(id, std::move(set));
    }
    void Keys(int id, CVelmoraKeyConfig& keys) {
        if (!m_archive.Has(id)) return;
        CVelmoraKeyConfig read = keys;
        if (!m_archive.ReadObject(id, read)) m_apply.push_back([&keys, sets = read.GetKeys()] { keys.SetKeys(sets); });
    }
    void SceneTweens(int id, CSceneTweenMap& target) {
        if (!m_archive.Has(id)) return;
        CSceneTweenMap tweens;
        if (!ReadSceneTweens(m_archive, id, tweens))
            m_apply.push_back([&target, tweens = std::move(tweens)]() mutable { target = std::move(tweens); });
    }
    void Apply() {
        for (auto& apply : m_apply) apply();
    }
    // A field held what no save writes (a foreign tag, a status no save
    // keeps).
    bool Corrupt() const { return m_corrupt; }

private:
    // What each kind of field may hold; other fields hold no blocks.
    template <class T>
    static bool CanHaveBeenSaved(const T&) {
        return true;
    }
    static bool CanHaveBeenSaved(const CCaret& caret) { return caret.CanHaveBeenSaved(); }
    static bool CanHaveBeenSaved(const std::deque<CCaret>& stack) {
        return std::all_of(stack.begin(), stack.end(), [](const CCaret& entry) { return entry.CanHaveBeenSaved(); });
    }
    static bool CanHaveBeenSaved(const CScriptBlock& action) {
        return IsSavedBlockAllowed(ESavedBlockKind::ACTION, action);
    }
    static bool CanHaveBeenSaved(const std::map<int, CScriptBlock>& actions) {
        return std::all_of(actions.begin(), actions.end(), [](const auto& entry) {
            return IsSavedBlockAllowed(ESavedBlockKind::ACTION, entry.second);
        });
    }

    template <class T, class Set>
    void Stage(int id, Set set) {
        if (!m_archive.Has(id)) return;
        T value{};
        if (m_archive.Read(id, value)) return;
        if (!CanHaveBeenSaved(value)) m_corrupt = true;
        m_apply.push_back([set = std::move(set), value = std::move(value)]() mutable { set(std::move(value)); });
    }

    CArchive& m_archive;
    std::vector<std::function<void()>> m_apply;
    bool m_corrupt = false;
};

int EventActionId(int slot) { return slot == EVENT_DIRECTION_CHANGE ? kDirectionActionId : kFirstEventActionId + slot; }

}  // namespace

CVelmoraVariables& CSaveGame::Variables() { return m_engine.Variables(); }
std::map<std::string, std::set<int>>& CSaveGame::AlreadyRead() { return m_engine.AlreadyRead().blocks.Change(); }
std::string& CSaveGame::LuaHandler(const std::string& event) { return m_engine.LuaHandlers()[event]; }

template <class Fields>
void CSaveGame::VisitFields(Fields& f) {
    CVelmora& e = m_engine;
    f.Property(
        1, [&e] { return e.Modes().autoModeAllowed; }, [&e](bool allowed) { e.SetAutoModeAllowed(allowed); });
    f.Field(19, e.ModeSettings().autoModeIndicators);
    f.Property(
        2, [&e] { return e.Modes().skipAllowed; }, [&e](bool allowed) { e.SetSkipAllowed(allowed); });
    f.Keys(65, e.KeyConfig());
    f.Field(36, e.MacroFiles());
    f.Field(71, e.AlreadyRead().tracking);
    f.Field(3, e.Caret());
    f.Field(4, e.CallStack());
    SRightClick& rclick = e.RightClick();
    f.Field(6, rclick.enabled);
    f.Field(51, rclick.file);
    f.Field(7, rclick.active);
    f.Field(8, rclick.depth);
    f.Property(
        5, [&e] { return e.AutosaveMode(); }, [&e](int mode) { e.SetAutosaveMode(mode); });
    CEngineLog& log = e.LogSink();
    f.Property(
        9, [&log] { return log.GetMode(); }, [&log](int mode) { log.SetMode(mode); });
    f.Property(
        39, [&log] { return log.GetLevel(); }, [&log](int level) { log.SetLevel(level); });
    SModeSettings& modes = e.ModeSettings();
    f.Field(57, modes.stopByClick);
    f.Field(58, modes.stopEndsAutoMode);
    f.Field(35, modes.syncSe);
    f.Field(68, modes.skipUnread);
    // The replayed records choose the message layer again.
    f.Property(
        11, [&e] { return e.Stage().CurrentMessageLayerName(); }, [](std::string) {});
    SMessageState& messages = e.Messages().State();
    // The current layer's stack; a load rebuilds every stack from the font
    // records and the replayed text instead.
    f.Property(
        12, [&messages, &e] { return messages.fontStacks[e.Stage().CurrentMessageLayerName()]; },
        [](std::deque<CFontProperty>) {});
    f.Field(63, messages.defaultProperty);
    f.Property(
        64, [&e] { return e.Stage().AttachedMessageLayers(); }, [](std::vector<std::string>) {});
    for (size_t i = 0; i < std::size(kSceneTweenIds); ++i) f.SceneTweens(kSceneTweenIds[i], e.SceneTweenMaps()[i]);
    SHideBacklog& hide = e.HideBacklog();
    f.Field(15, hide.hideEnabled);
    f.Field(16, hide.hideLayers);
    f.Field(62, hide.backlogLayer);
    f.Field(52, hide.writePages);
    f.Field(61, hide.includeFont);
    f.Field(17, hide.backlogEnabled);
    f.Field(37, hide.backlogHideLayers);
    f.Field(20, hide.backlogLayers);
    f.Field(18, e.GlyphSettings());
    f.Field(56, e.EventActions().keyPush);
    for (int slot = 0; slot < EVENT_SLOT_COUNT; ++slot)
        f.Field(EventActionId(slot), e.EventActions().slots[static_cast<size_t>(slot)]);
    for (const auto& [id, name] : kLuaHandlerIds) {
        std::string event = name;
        f.Property(
            id,
            [&e, event] {
                auto it = e.LuaHandlers().find(event);
                return it == e.LuaHandlers().end() ? std::string() : it->second;
            },
            [&e, event](std::string handler) { e.LuaHandlers()[event] = std::move(handler); });
    }
}

void CSaveGame::SaveGameFields(CArchive& a, bool withBacklog) {
    CVelmora& e = m_engine;
    // The block each entry returns to, so that a load can find it again
    // should the script have changed.
    for (CCaret& entry : e.CallStack()) {
        const CVelmora::CLoadedScript* script = e.FindScript(entry.script);
        if (script && entry.position >= 0 && static_cast<size_t>(entry.position) < script->blocks.size())
            entry.block = script->blocks[static_cast<size_t>(entry.position)];
    }
    CGameFieldWriter writer(a);
    VisitFields(writer);
    e.SaveData().SaveRecords(a);
    a.WriteObject(30, e.Variables());
    if (withBacklog) a.WriteObject(31, e.Backlog());
}

bool CSaveGame::LoadGame(CArchive& a) {
    CVelmora& e = m_engine;
    // Without a cursor there is nowhere to continue: the game would start
    // again from its first block as if it had loaded.
    if (!a.Has(3)) return true;
    CGameFieldLoader loader(a);
    VisitFields(loader);
    CSaveRecords records;
    const bool recordsCorrupt = records.LoadRecords(a) || !records.HoldsOnlyRecordedTags();
    // The store of the loaded game: a new one with the engine's encoding.
    CVelmoraVariables variables(e.Encoding());
    variables.AddQuote('\'');
    CVelmoraVariables::CSaved savedVariables;
    a.ReadObject(30, savedVariables);
    std::shared_ptr<CBackLog> backlog = e.MakeBacklog();
    if (ReadSavedBacklog(a, 31, *backlog) || a.Failed() || recordsCorrupt || loader.Corrupt()) return true;

    // From here on the saved game replaces the running one. Its own scripts
    // are loaded below, so a missing boot script does not matter here. The
    // running game's variables are about to go: their entries are reused.
    CVariables::Map spare = e.Variables().TakeValues();
    (void)e.Init();
    variables.Apply(std::move(savedVariables), std::move(spare));
    loader.Apply();
    static_cast<CSaveRecords&>(e.SaveData()) = std::move(records);
    e.SetBacklog(std::move(backlog));
    e.Variables() = std::move(variables);

    // Shared and system variables are the current ones, not the saved ones.
    e.SaveData().LoadFile("saveg.dat", SAVE_KIND_GLOBAL);
    e.SaveData().LoadFile("system.dat", SAVE_KIND_SYSTEM);
    e.SetConstantVariables();

    // A script gone since the save ends its entry when the executor gets
    // there, as any missing script does.
    for (CCaret& entry : e.CallStack()) (void)e.LoadScript(entry.script);
    if (!e.Caret().script.empty()) (void)e.LoadScript(e.Caret().script);
    RepairPositions();

    e.SetStatus(STATUS_LOADING);
    Replay();
    e.Resume();
    return false;
}

void CSaveGame::RepairPositions() {
    CVelmora& e = m_engine;
    for (CCaret& entry : e.CallStack()) {
        if (entry.block.line <= 0) continue;
        const CVelmora::CLoadedScript* script = e.FindScript(entry.script);
        if (!script) continue;
        const std::vector<CScriptBlock>& blocks = script->blocks;
        if (entry.position >= 0 && static_cast<size_t>(entry.position) < blocks.size() &&
            blocks[static_cast<size_t>(entry.position)] == entry.block)
            continue;
        std::string file = e.ToUtf8(entry.script);
        auto found = std::find(blocks.begin(), blocks.end(), entry.block);
        if (found == blocks.end()) {
            Log(1, "ロードデータの自己修復に失敗しました file:%s index:%d", file.c_str(), entry.position);
            continue;
        }
        unsigned long index = static_cast<unsigned long>(found - blocks.begin());
        Log(1, "ロードデータを自己修復しました file:%s index:%d->%lu", file.c_str(), entry.position, index);
        entry.position = static_cast<int>(index);
    }
}

void CSaveGame::Replay() {
    CVelmora& e = m_engine;
    // A copy: the records fill again as the tags run.
    const CSaveRecords records = e.SaveData();
    // The message layers that were made by script, then each layer's font
    // stack as its page began, then its page.
    const std::string current = e.Stage().CurrentMessageLayerName();
    for (const auto& [name, block] : records.messageLayerRecords) e.ExecuteBlock(block, true);
    // A layer moved during the saved page stays where it was moved to; its
    // waiting block is kept for the page's end, not run.
    for (const auto& [name, block] : records.secondMessageLayerRecords)
        if (block.Has("layered")) e.Stage().SelectMessageLayer(name, block.Get("layered") != "0" ? 1 : -1);
    SMessageState& messages = e.Messages().State();
    for (const auto& [name, saved] : records.fontRecords) {
        std::deque<CFontProperty> stack;
        for (const CSavedObject& object : saved) {
            CArchive archive(object.Bytes());
            CFontProperty property(e.Encoding());
            property.Load(archive);
            if (!archive.Failed()) stack.push_back(std::move(property));
        }
        if (!stack.empty()) messages.fontStacks[name] = std::move(stack);
    }
    e.Stage().SelectMessageLayer(current, 0);
    e.Messages().ApplyFontStacks();
    for (const auto& [name, blocks] : records.textRecords) {
        e.Stage().SelectMessageLayer(name, 0);
        for (const CScriptBlock& block : blocks) e.ExecuteBlock(block, true);
        if (CTextLayer* layer = e.Stage().CurrentMessageLayer()) {
            layer->Show({}, true);
            layer->FinishShow();
        }
    }
    e.Stage().SelectMessageLayer(current, 0);
    e.Variables().SetString("s.current_message_layer", current);
    // Layers exist before anything is done to them.
    for (const auto& [id, blocks] : records.recordsById)
        for (const CScriptBlock& block : blocks)
            if (block.name == "lyc") e.ExecuteBlock(block, true);
    for (const auto& [id, blocks] : records.recordsById)
        for (const CScriptBlock& block : blocks)
            if (block.name != "lyc") e.ExecuteBlock(block, true);
    for (const auto& [name, glyph] : e.GlyphSettings()) {
        if (glyph.lineConfigured && !glyph.lineLayer.empty()) e.Stage().SetLayerVisible(glyph.lineLayer, false);
        if (glyph.pageConfigured && !glyph.pageLayer.empty()) e.Stage().SetLayerVisible(glyph.pageLayer, false);
    }
    if (records.musicPlaying) e.ExecuteBlock(records.musicBlock, true);
    for (const auto& [name, block] : records.soundRecords) e.ExecuteBlock(block, true);
}

void RegisterSaveTags(CVelmora& engine) {
    CSaveData& data = engine.SaveData();
    data.SetHost(std::make_unique<CSaveGame>(engine));

    CEngineHooks& hooks = engine.Hooks();
    hooks.loadPersistent = [&data] {
        // Missing files are the normal state of a first start.
        data.LoadFile("saveg.dat", SAVE_KIND_GLOBAL);
        data.LoadFile("system.dat", SAVE_KIND_SYSTEM);
        data.ClearRecords();
    };
    hooks.writeSystemData = [&data](bool final) { data.WriteSystemData(final); };
    hooks.writeAutosave = [&data](bool withBacklog) { data.SaveGame("autosave.dat", withBacklog); };

    CTagTable& tags = engine.Tags();
    tags.Register("save", [&data](CScriptBlock& block, bool) {
        if (block.Has("file")) data.SaveGame(std::string(block.Get("file")), true);
        data.WriteSystemData(true);
    });
    tags.Register("load", [&engine, &data](CScriptBlock& block, bool internal) {
        data.WriteSystemData(true);
        if (data.LoadFile(std::string(block.Get("file")))) return;
        if (block.Has("type")) {
            CScriptBlock transition = block;
            transition.name = "trans";
            engine.ExecuteBlock(transition, internal);
        } else {
            // Without a transition the restored scene would stay hidden
            // behind an empty screen until the game's next one.
            engine.Stage().Flip();
        }
    });
}

}  // namespace velmora
