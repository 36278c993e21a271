#include "engine/save_game.h"

#include <optional>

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

// Reads a present field into a staging value; missing ids stay empty, so the
// engine keeps what Init gave it.
template <class T>
void Stage(CArchive& archive, int id, std::optional<T>& out) {
    if (!archive.Has(id)) return;
    T value{};
    if (!archive.Read(id, value)) out = std::move(value);
}

template <class T>
void Apply(const std::optional<T>& staged, T& target) {
    if (staged) target = *staged;
}

template <class T>
void ApplyInt(const std::optional<int32_t>& staged, T& target) {
    if (staged) target = static_cast<T>(*staged);
}

// Everything a saved game holds for the engine, read before anything of the
// running game is touched.
struct CStagedGame {
    std::optional<bool> autoModeAllowed, skipAllowed, alreadyReadTracking, rclickEnabled, rclickActive;
    std::optional<bool> stopByClick, stopEndsAutoMode, skipUnread, hideEnabled, backlogEnabled;
    std::optional<std::map<std::string, std::pair<bool, std::string>>> autoModeIndicators, backlogLayers;
    std::optional<std::vector<std::string>> macroFiles, syncSe;
    std::optional<CCaret> caret;
    std::optional<std::deque<CCaret>> callStack;
    std::optional<std::string> rclickFile, messageLayer, backlogLayer;
    std::optional<int32_t> rclickDepth, autosaveMode, debugMode, debugLevel;
    std::optional<std::set<std::string>> hideLayers, backlogHideLayers;
    std::optional<std::map<std::string, CGlyphInfo>> glyphs;
    std::optional<std::map<int32_t, CScriptBlock>> keyPushActions;
    std::optional<CScriptBlock> eventActions[CVelmora::EVENT_SLOT_COUNT];
    std::optional<std::string> luaHandlers[std::size(kLuaHandlerIds)];
    std::optional<std::map<int, std::set<int>>> keys;
    std::optional<CSceneTweenMap> sceneTweens[std::size(kSceneTweenIds)];
    CSaveRecords records;
    std::optional<CVelmoraVariables> variables;
};

int EventActionId(int slot) {
    return slot == CVelmora::EVENT_DIRECTION_CHANGE ? kDirectionActionId : kFirstEventActionId + slot;
}

}  // namespace

CVelmoraVariables& CSaveGame::Variables() { return engine_.variables_; }
std::map<std::string, std::set<int>>& CSaveGame::AlreadyRead() { return engine_.already_read_; }
std::string& CSaveGame::LuaHandler(const std::string& event) { return engine_.lua_handlers_[event]; }

void CSaveGame::SaveGameFields(CArchive& a, bool withBacklog) {
    CVelmora& e = engine_;
    // The block each entry returns to, so that a load can find it again
    // should the script have changed.
    for (CCaret& entry : e.call_stack_) {
        const CVelmora::CLoadedScript* script = e.FindScript(entry.script);
        if (script && entry.position >= 0 && static_cast<size_t>(entry.position) < script->blocks.size())
            entry.block = script->blocks[static_cast<size_t>(entry.position)];
    }
    a.Write(1, e.auto_mode_allowed_);
    a.Write(19, e.auto_mode_indicators_);
    a.Write(2, e.skip_allowed_);
    a.WriteObject(65, e.key_config_);
    a.Write(36, e.macro_files_);
    a.Write(71, e.already_read_tracking_);
    a.WriteObject(3, e.caret_);
    a.Write(4, e.call_stack_);
    a.Write(6, e.rclick_enabled_);
    a.Write(51, e.rclick_file_);
    a.Write(7, e.rclick_active_);
    a.WriteInt(8, e.rclick_depth_);
    a.WriteInt(5, e.autosave_mode_);
    a.WriteInt(9, e.log_.GetMode());
    a.WriteInt(39, e.log_.GetLevel());
    a.Write(57, e.stop_by_click_);
    a.Write(58, e.stop_ends_auto_mode_);
    a.Write(35, e.sync_se_);
    a.Write(68, e.skip_unread_);
    a.Write(11, e.stage_->CurrentMessageLayerName());
    for (size_t i = 0; i < std::size(kSceneTweenIds); ++i) WriteSceneTweens(a, kSceneTweenIds[i], e.scene_tweens_[i]);
    a.Write(15, e.hide_enabled_);
    a.Write(16, e.hide_layers_);
    a.Write(62, e.backlog_layer_);
    a.Write(17, e.backlog_enabled_);
    a.Write(37, e.backlog_hide_layers_);
    a.Write(20, e.backlog_layers_);
    a.Write(18, e.glyphs_);
    a.Write(56, e.key_push_actions_);
    for (int slot = 0; slot < CVelmora::EVENT_SLOT_COUNT; ++slot)
        a.WriteObject(EventActionId(slot), e.event_actions_[static_cast<size_t>(slot)]);
    for (const auto& [id, name] : kLuaHandlerIds) {
        auto it = e.lua_handlers_.find(name);
        a.Write(id, it == e.lua_handlers_.end() ? std::string() : it->second);
    }
    e.save_data_.SaveRecords(a);
    a.WriteObject(30, e.variables_);
    (void)withBacklog;  // the backlog (id 31) is written by its subsystem
}

bool CSaveGame::LoadGame(CArchive& a) {
    CVelmora& e = engine_;
    CStagedGame s;
    Stage(a, 1, s.autoModeAllowed);
    Stage(a, 19, s.autoModeIndicators);
    Stage(a, 2, s.skipAllowed);
    if (a.Has(65)) {
        CVelmoraKeyConfig keys = e.key_config_;
        if (!a.ReadObject(65, keys)) s.keys = keys.GetKeys();
    }
    Stage(a, 36, s.macroFiles);
    Stage(a, 71, s.alreadyReadTracking);
    Stage(a, 3, s.caret);
    Stage(a, 4, s.callStack);
    Stage(a, 6, s.rclickEnabled);
    Stage(a, 51, s.rclickFile);
    Stage(a, 7, s.rclickActive);
    Stage(a, 8, s.rclickDepth);
    Stage(a, 5, s.autosaveMode);
    Stage(a, 9, s.debugMode);
    Stage(a, 39, s.debugLevel);
    Stage(a, 57, s.stopByClick);
    Stage(a, 58, s.stopEndsAutoMode);
    Stage(a, 35, s.syncSe);
    Stage(a, 68, s.skipUnread);
    Stage(a, 11, s.messageLayer);
    for (size_t i = 0; i < std::size(kSceneTweenIds); ++i) {
        if (!a.Has(kSceneTweenIds[i])) continue;
        CSceneTweenMap tweens;
        if (!ReadSceneTweens(a, kSceneTweenIds[i], tweens)) s.sceneTweens[i] = std::move(tweens);
    }
    Stage(a, 15, s.hideEnabled);
    Stage(a, 16, s.hideLayers);
    Stage(a, 62, s.backlogLayer);
    Stage(a, 17, s.backlogEnabled);
    Stage(a, 37, s.backlogHideLayers);
    Stage(a, 20, s.backlogLayers);
    Stage(a, 18, s.glyphs);
    Stage(a, 56, s.keyPushActions);
    for (int slot = 0; slot < CVelmora::EVENT_SLOT_COUNT; ++slot)
        Stage(a, EventActionId(slot), s.eventActions[slot]);
    for (size_t i = 0; i < std::size(kLuaHandlerIds); ++i) Stage(a, kLuaHandlerIds[i].first, s.luaHandlers[i]);
    s.records.LoadRecords(a);
    {
        // The store of the loaded game: a new one with the engine's encoding.
        CVelmoraVariables variables(e.encoding_);
        variables.AddQuote('\'');
        a.ReadObject(30, variables);
        s.variables = std::move(variables);
    }
    if (a.Failed()) return true;

    // From here on the saved game replaces the running one.
    e.Init();
    Apply(s.autoModeAllowed, e.auto_mode_allowed_);
    Apply(s.autoModeIndicators, e.auto_mode_indicators_);
    Apply(s.skipAllowed, e.skip_allowed_);
    if (s.keys) e.key_config_.SetKeys(*s.keys);
    Apply(s.macroFiles, e.macro_files_);
    Apply(s.alreadyReadTracking, e.already_read_tracking_);
    Apply(s.caret, e.caret_);
    Apply(s.callStack, e.call_stack_);
    Apply(s.rclickEnabled, e.rclick_enabled_);
    Apply(s.rclickFile, e.rclick_file_);
    Apply(s.rclickActive, e.rclick_active_);
    ApplyInt(s.rclickDepth, e.rclick_depth_);
    ApplyInt(s.autosaveMode, e.autosave_mode_);
    if (s.debugMode) e.log_.SetMode(*s.debugMode);
    if (s.debugLevel) e.log_.SetLevel(*s.debugLevel);
    Apply(s.stopByClick, e.stop_by_click_);
    Apply(s.stopEndsAutoMode, e.stop_ends_auto_mode_);
    Apply(s.syncSe, e.sync_se_);
    Apply(s.skipUnread, e.skip_unread_);
    for (size_t i = 0; i < std::size(kSceneTweenIds); ++i) Apply(s.sceneTweens[i], e.scene_tweens_[i]);
    Apply(s.hideEnabled, e.hide_enabled_);
    Apply(s.hideLayers, e.hide_layers_);
    Apply(s.backlogLayer, e.backlog_layer_);
    Apply(s.backlogEnabled, e.backlog_enabled_);
    Apply(s.backlogHideLayers, e.backlog_hide_layers_);
    Apply(s.backlogLayers, e.backlog_layers_);
    Apply(s.glyphs, e.glyphs_);
    Apply(s.keyPushActions, e.key_push_actions_);
    for (int slot = 0; slot < CVelmora::EVENT_SLOT_COUNT; ++slot)
        Apply(s.eventActions[slot], e.event_actions_[static_cast<size_t>(slot)]);
    for (size_t i = 0; i < std::size(kLuaHandlerIds); ++i)
        Apply(s.luaHandlers[i], e.lua_handlers_[kLuaHandlerIds[i].second]);
    static_cast<CSaveRecords&>(e.save_data_) = std::move(s.records);
    e.variables_ = std::move(*s.variables);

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
