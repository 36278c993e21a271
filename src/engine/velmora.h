// The engine object: owns the managers, the tag table and the script
// interpreter, and runs one frame of the game per Update.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/caret.h"
#include "engine/engine_hooks.h"
#include "engine/engine_log.h"
#include "engine/stage_host.h"
#include "engine/engine_window.h"
#include "engine/tag_table.h"
#include "input/key_config.h"
#include "save/save_data.h"
#include "save/tween_info_serializer.h"
#include "script/velmora_variables.h"
#include "stage/engine_stage.h"

namespace velmora {

// Click-wait glyph settings of one message layer.
class CGlyphInfo : public ISerializable {
public:
    bool homing = false;
    bool lineConfigured = false;
    bool pageConfigured = false;
    std::string lineLayer;
    std::string pageLayer;
    int lineX = 0, lineY = 0;
    int pageX = 0, pageY = 0;

    void Save(CArchive& archive) const override;
    void Load(CArchive& archive) override;
};

class CVelmora {
public:
    // The eleven engine-level event actions.
    enum EEventSlot {
        EVENT_AUTOMODE_IN, EVENT_AUTOMODE_OUT,
        EVENT_COMMANDSKIP_IN, EVENT_COMMANDSKIP_OUT,
        EVENT_CONTROLSKIP_IN, EVENT_CONTROLSKIP_OUT,
        EVENT_HIDE_IN, EVENT_HIDE_OUT,
        EVENT_BACKLOG_IN, EVENT_BACKLOG_OUT,
        EVENT_DIRECTION_CHANGE,
        EVENT_SLOT_COUNT
    };

    struct CLoadedScript {
        std::vector<CScriptBlock> blocks;
        std::map<std::string, int> labels;
    };

    // window may be null (tests); stage null means the minimal stage. The
    // stage's tags are registered here.
    explicit CVelmora(IEngineWindow* window, std::unique_ptr<IEngineStage> stage = nullptr);
    ~CVelmora();
    CVelmora(const CVelmora&) = delete;
    CVelmora& operator=(const CVelmora&) = delete;

    bool Init();
    void Update(uint32_t now);
    int GetStatus() const { return caret_.status; }
    void SetStatus(int status);
    void Resume();
    bool IsFastForward() const { return skip_allowed_ && (command_skip_ || control_skip_); }
    void ExecuteBlock(const CScriptBlock& block, bool internal);
    bool RunEventAction(const CScriptBlock& action);
    void OnLayerEvent(int kind, bool force, const CScriptBlock& action);
    bool LoadScript(std::string& name);
    bool Jump(const std::string& file, const std::string& label);
    bool Call(const std::string& file, const std::string& label);
    bool Return();
    void SetAutoMode(bool on, bool forced);
    void SetAutoModeAllowed(bool allowed);
    void SetCommandSkip(bool on, bool forced);
    void SetControlSkip(bool on, bool forced);
    void SetSkipAllowed(bool allowed);
    void OnExit();
    void ResizeLayout();
    void ToggleFullscreen();

    // --- access for subsystems, tools and tests ---
    CTagTable& Tags() { return tags_; }
    CEngineHooks& Hooks() { return hooks_; }
    CVelmoraVariables& Variables() { return variables_; }
    CSaveData& SaveData() { return save_data_; }
    CVelmoraKeyConfig& KeyConfig() { return key_config_; }
    IEngineStage& Stage() { return *stage_; }
    CEngineLog& LogSink() { return log_; }
    CCaret& Caret() { return caret_; }
    const std::deque<CCaret>& CallStack() const { return call_stack_; }
    std::map<std::string, std::set<int>>& AlreadyRead() { return already_read_; }
    const std::vector<std::string>& MacroFiles() const { return macro_files_; }
    const CLoadedScript* FindScript(const std::string& name) const;
    int Encoding() const { return encoding_; }
    uint32_t Now() const { return now_; }
    int AutosaveMode() const { return autosave_mode_; }
    CScriptBlock& EventAction(EEventSlot slot) { return event_actions_[slot]; }
    // A message layer's text effect definitions of one list, made on first
    // use; null for NONE.
    std::list<CTweenInfo>* SceneTweens(ESceneList list, const std::string& layer);
    // What a reveal plays: the layer's list, or an empty one for NONE (the
    // list while fast-forwarding) and for a layer without definitions.
    const std::list<CTweenInfo>& SceneTweenList(ESceneList list, const std::string& layer) const;
    // The backlog's text effect definitions by type (backlog_down_in ...).
    std::map<std::string, std::list<CTweenInfo>>& BacklogTweens() { return backlog_tweens_; }
    uint16_t Random() { return static_cast<uint16_t>(random_distribution_(random_)); }
    // Headless runs: decide counts as pressed whenever the executor waits for
    // a click (and during the start-up fade).
    void SetAutoClick(bool on) { auto_click_ = on; }
    // Script text (in the script encoding) as UTF-8 for the log and the OS.
    std::string ToUtf8(std::string_view text) const;
    // "script(line): " for messages about a block.
    std::string Where(const CScriptBlock& block) const;
    // Where(at) + "[tag file=\"f\" label=\"l\"]" for messages about a jump or
    // call; the label is left out when null.
    std::string DescribePlace(const CScriptBlock& at, std::string_view tag, const std::string& file,
                              const std::string* label) const;

    // Deepest call nesting before a call is refused: keeps a script that
    // calls itself without end from exhausting memory.
    static constexpr size_t kMaxCallDepth = 10000;
    // Blocks run in one frame before the frame ends anyway, so that a
    // script looping without a wait cannot freeze the window.
    static constexpr int kMaxBlocksPerFrame = 5000000;

private:
    friend class CEngineTags;
    friend class CControlFlowTags;
    friend class CEventTags;
    friend class CSystemTags;
    friend class CSaveGame;

    void RegisterTags();
    void SetConstantVariables();
    void RunExecutor();
    bool RunWaitStatus();
    void RunAlreadyReadStep(const CLoadedScript& script, int position);
    void EnterHide();
    void LeaveHide();
    bool EnterBacklog();
    void LeaveBacklog();
    void RunSlot(EEventSlot slot);
    bool RoleTriggered(int role);
    bool DecideTriggered();
    void ShowGlyph();
    void RemoveGlyph();
    CGlyphInfo& GlyphInfo();
    // Runs the Lua handler set for event; a failing one is dropped.
    void CallLuaHandler(const std::string& event);
    void WriteSystemData(bool final);
    void CallMacro(const CScriptBlock& block);

    // Stage and window; the stage's tags call back through the host.
    IEngineWindow* window_;
    CStageHost stage_host_{*this};
    std::unique_ptr<IEngineStage> stage_;
    // Modes.
    bool auto_mode_allowed_ = false;
    bool auto_mode_ = false;
    std::map<std::string, std::pair<bool, std::string>> auto_mode_indicators_;
    bool skip_allowed_ = true;
    bool command_skip_ = false;
    bool control_skip_ = false;
    CTagTable tags_;
    CVelmoraKeyConfig key_config_;
    CVelmoraVariables variables_;
    // After the variables: its host refers to them.
    CSaveData save_data_;
    CEngineHooks hooks_;
    uint32_t now_ = 0;
    std::mt19937 random_;
    std::uniform_int_distribution<int> random_distribution_{0, 65535};
    int encoding_ = 0;
    // Scripts.
    std::map<std::string, CLoadedScript> scripts_;
    std::vector<std::string> macro_files_;
    std::map<std::string, std::set<int>> already_read_;
    bool already_read_tracking_ = true;
    bool already_read_status_ = false;
    // Cursor.
    CCaret caret_;
    std::deque<CCaret> call_stack_;
    std::deque<CScriptBlock> deferred_events_;
    // Right-click routine and requests.
    bool rclick_request_ = false;
    bool hide_request_ = false;
    bool backlog_request_ = false;
    bool rclick_enabled_ = false;
    std::string rclick_file_ = "rclick.iet";
    bool rclick_active_ = false;
    int rclick_depth_ = 0;
    int autosave_mode_ = 0;
    CEngineLog log_;
    // Auto mode settings.
    bool stop_by_click_ = true;
    bool stop_ends_auto_mode_ = true;
    std::vector<std::string> sync_se_;
    bool skip_unread_ = false;
    // Hide and backlog.
    bool hide_enabled_ = false;
    std::set<std::string> hide_layers_;
    std::string backlog_layer_ = "backlog";
    bool backlog_enabled_ = false;
    std::set<std::string> backlog_hide_layers_;
    std::map<std::string, std::pair<bool, std::string>> backlog_layers_;
    std::map<std::string, CGlyphInfo> glyphs_;
    // Text effect definitions per message layer, by list: in, out, show, hide.
    std::array<CSceneTweenMap, 4> scene_tweens_;
    const std::list<CTweenInfo> no_scene_tweens_;
    std::map<std::string, std::list<CTweenInfo>> backlog_tweens_;
    std::string shown_glyph_;
    bool shown_glyph_homing_ = false;
    // Fade after reset (used without a stage fade).
    uint32_t fade_end_ = 0;
    int direction_ = 0;
    int previous_direction_ = 0;
    std::map<int, CScriptBlock> key_push_actions_;
    std::array<CScriptBlock, EVENT_SLOT_COUNT> event_actions_;
    std::map<std::string, std::string> lua_handlers_;
    bool first_click_handled_ = false;
    bool first_rollover_handled_ = false;
    bool auto_click_ = false;
    int video_skip_mode_ = 0;
};

}  // namespace velmora
