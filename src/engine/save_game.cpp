#include "engine/save_game.h"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

#include "base/log.h"
#include "engine/velmora.h"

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
class CFieldWriter {
public:
    explicit CFieldWriter(CArchive& archive) : archive_(archive) {}
    template <class T>
    void Field(int id, const T& value) { archive_.Write(id, value); }
    template <class Get, class Set>
    void Property(int id, Get get, Set) { archive_.Write(id, get()); }
    void Keys(int id, const CVelmoraKeyConfig& keys) { archive_.WriteObject(id, keys); }
    void SceneTweens(int id, const CSceneTweenMap& tweens) { WriteSceneTweens(archive_, id, tweens); }

private:
    CArchive& archive_;
};

// Reads each present field of the list before anything of the running game
// is touched; Apply puts them in. Missing ids keep what Init gave them.
class CFieldLoader {
public:
    explicit CFieldLoader(CArchive& archive) : archive_(archive) {}
    template <class T>
    void Field(int id, T& target) {
        Stage<T>(id, [&target](T&& value) { target = std::move(value); });
    }
    template <class Get, class Set>
    void Property(int id, Get, Set set) {
        Stage<std::decay_t<std::invoke_result_t<Get>>>(id, std::move(set));
    }
    void Keys(int id, CVelmoraKeyConfig& keys) {
        if (!archive_.Has(id)) return;
        CVelmoraKeyConfig read = keys;
        if (!archive_.ReadObject(id, read)) apply_.push_back([&keys, sets = read.GetKeys()] { keys.SetKeys(sets); });
    }
    void SceneTweens(int id, CSceneTweenMap& target) {
        if (!archive_.Has(id)) return;
        CSceneTweenMap tweens;
        if (!ReadSceneTweens(archive_, id, tweens))
            apply_.push_back([&target, tweens = std::move(tweens)]() mutable { target = std::move(tweens); });
    }
    void Apply() {
        for (auto& apply : apply_) apply();
    }

private:
    template <class T, class Set>
    void Stage(int id, Set set) {
        if (!archive_.Has(id)) return;
        T value{};
        if (archive_.Read(id, value)) return;
        apply_.push_back([set = std::move(set), value = std::move(value)]() mutable { set(std::move(value)); });
    }

    CArchive& archive_;
    std::vector<std::function<void()>> apply_;
};

int EventActionId(int slot) {
    return slot == CVelmora::EVENT_DIRECTION_CHANGE ? kDirectionActionId : kFirstEventActionId + slot;
}

}  // namespace

CVelmoraVariables& CSaveGame::Variables() { return engine_.variables_; }
std::map<std::string, std::set<int>>& CSaveGame::AlreadyRead() { return engine_.already_read_; }
std::string& CSaveGame::LuaHandler(const std::string& event) { return engine_.lua_handlers_[event]; }

template <class Fields>
void CSaveGame::VisitFields(Fields& f) {
    CVelmora& e = engine_;
    f.Field(1, e.auto_mode_allowed_);
    f.Field(19, e.auto_mode_indicators_);
    f.Field(2, e.skip_allowed_);
    f.Keys(65, e.key_config_);
    f.Field(36, e.macro_files_);
    f.Field(71, e.already_read_tracking_);
    f.Field(3, e.caret_);
    f.Field(4, e.call_stack_);
    f.Field(6, e.rclick_enabled_);
    f.Field(51, e.rclick_file_);
    f.Field(7, e.rclick_active_);
    f.Field(8, e.rclick_depth_);
    f.Field(5, e.autosave_mode_);
    f.Property(9, [&e] { return e.log_.GetMode(); }, [&e](int mode) { e.log_.SetMode(mode); });
    f.Property(39, [&e] { return e.log_.GetLevel(); }, [&e](int level) { e.log_.SetLevel(level); });
    f.Field(57, e.stop_by_click_);
    f.Field(58, e.stop_ends_auto_mode_);
    f.Field(35, e.sync_se_);
    f.Field(68, e.skip_unread_);
    // The replayed records choose the message layer again.
    f.Property(11, [&e] { return e.stage_->CurrentMessageLayerName(); }, [](std::string) {});
    for (size_t i = 0; i < std::size(kSceneTweenIds); ++i) f.SceneTweens(kSceneTweenIds[i], e.scene_tweens_[i]);
    f.Field(15, e.hide_enabled_);
    f.Field(16, e.hide_layers_);
    f.Field(62, e.backlog_layer_);
    f.Field(17, e.backlog_enabled_);
    f.Field(37, e.backlog_hide_layers_);
    f.Field(20, e.backlog_layers_);
    f.Field(18, e.glyphs_);
    f.Field(56, e.key_push_actions_);
    for (int slot = 0; slot < CVelmora::EVENT_SLOT_COUNT; ++slot)
        f.Field(EventActionId(slot), e.event_actions_[static_cast<size_t>(slot)]);
    for (const auto& [id, name] : kLuaHandlerIds) {
        std::string event = name;
        f.Property(
            id,
            [&e, event] {
                auto it = e.lua_handlers_.find(event);
                return it == e.lua_handlers_.end() ? std::string() : it->second;
            },
            [&e, event](std::string handler) { e.lua_handlers_[event] = std::move(handler); });
    }
}

void CSaveGame::SaveGameFields(CArchive& a, bool withBacklog) {
    CVelmora& e = engine_;
    // The block each entry returns to, so that a load can find it again
    // should the script have changed.
    for (CCaret& entry : e.call_stack_) {
        const CVelmora::CLoadedScript* script = e.FindScript(entry.script);
        if (script && entry.position >= 0 && static_cast<size_t>(entry.position) < script->blocks.size())
            entry.block = script->blocks[static_cast<size_t>(entry.position)];
    }
    CFieldWriter writer(a);
    VisitFields(writer);
    e.save_data_.SaveRecords(a);
    a.WriteObject(30, e.variables_);
    (void)withBacklog;  // the backlog (id 31) is written by its subsystem
}

bool CSaveGame::LoadGame(CArchive& a) {
    CVelmora& e = engine_;
    CFieldLoader loader(a);
    VisitFields(loader);
    CSaveRecords records;
    records.LoadRecords(a);
    // The store of the loaded game: a new one with the engine's encoding.
    CVelmoraVariables variables(e.encoding_);
    variables.AddQuote('\'');
    a.ReadObject(30, variables);
    if (a.Failed()) return true;

    // From here on the saved game replaces the running one.
    e.Init();
    loader.Apply();
    static_cast<CSaveRecords&>(e.save_data_) = std::move(records);
    e.variables_ = std::move(variables);

    // Shared and system variables are the current ones, not the saved ones.
    e.save_data_.LoadFile("saveg.dat");
    e.save_data_.LoadFile("system.dat");
    e.SetConstantVariables();

    for (CCaret& entry : e.call_stack_) e.LoadScript(entry.script);
    if (!e.caret_.script.empty()) e.LoadScript(e.caret_.script);
    RepairPositions();

    e.SetStatus(STATUS_LOADING);
    Replay();
    e.Resume();
    return false;
}

void CSaveGame::RepairPositions() {
    CVelmora& e = engine_;
    for (CCaret& entry : e.call_stack_) {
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
    CVelmora& e = engine_;
    CSaveData& records = e.save_data_;
    // Message layers are chosen by their own tags until the stage can select
    // them by name; the records are replayed in the same order either way.
    for (const auto& [name, block] : records.messageLayerRecords) e.ExecuteBlock(block, true);
    std::string current = e.stage_->CurrentMessageLayerName();
    for (const auto& [name, blocks] : records.textRecords) {
        for (const CScriptBlock& block : blocks) e.ExecuteBlock(block, true);
        if (IMessageLayer* layer = e.stage_->CurrentMessageLayer()) layer->FinishShow();
    }
    e.variables_.SetString("s.current_message_layer", current);
    // Layers exist before anything is done to them.
    for (const auto& [id, blocks] : records.recordsById)
        for (const CScriptBlock& block : blocks)
            if (block.name == "lyc") e.ExecuteBlock(block, true);
    for (const auto& [id, blocks] : records.recordsById)
        for (const CScriptBlock& block : blocks)
            if (block.name != "lyc") e.ExecuteBlock(block, true);
    for (const auto& [name, glyph] : e.glyphs_) {
        if (glyph.lineConfigured && !glyph.lineLayer.empty()) e.stage_->SetLayerVisible(glyph.lineLayer, false);
        if (glyph.pageConfigured && !glyph.pageLayer.empty()) e.stage_->SetLayerVisible(glyph.pageLayer, false);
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
        data.LoadFile("saveg.dat");
        data.LoadFile("system.dat");
        data.ClearRecords();
    };
    hooks.writeSystemData = [&data](bool final) { data.WriteSystemData(final); };
    hooks.writeAutosave = [&data](bool withBacklog) { data.SaveGame("autosave.dat", withBacklog); };

    CTagTable& tags = engine.Tags();
    tags.Register("save", [&data](CScriptBlock& block, bool) {
        if (block.Has("file")) data.SaveGame(block.Get("file"), true);
        data.WriteSystemData(true);
    });
    tags.Register("load", [&engine, &data](CScriptBlock& block, bool internal) {
        data.WriteSystemData(true);
        if (data.LoadFile(block.Get("file"))) return;
        if (block.Has("type")) {
            CScriptBlock transition = block;
            transition.name = "trans";
            engine.ExecuteBlock(transition, internal);
        }
    });
}

}  // namespace velmora
