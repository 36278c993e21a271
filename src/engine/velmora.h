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
#include "engine/engine_window.h"
#include "engine/stage_host.h"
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
        EVENT_AUTOMODE_IN,
        EVENT_AUTOMODE_OUT,
        EVENT_COMMANDSKIP_IN,
        EVENT_COMMANDSKIP_OUT,
        EVENT_CONTROLSKIP_IN,
        EVENT_CONTROLSKIP_OUT,
        EVENT_HIDE_IN,
        EVENT_HIDE_OUT,
        EVENT_BACKLOG_IN,
        EVENT_BACKLOG_OUT,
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
    int GetStatus() const { return m_caret.status; }
    void SetStatus(int status);
    void Resume();
    bool IsFastForward() const { return m_skipAllowed && (m_commandSkip || m_controlSkip); }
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
    CTagTable& Tags() { return m_tags; }
    CEngineHooks& Hooks() { return m_hooks; }
    CVelmoraVariables& Variables() { return m_variables; }
    CSaveData& SaveData() { return m_saveData; }
    CVelmoraKeyConfig& KeyConfig() { return m_keyConfig; }
    IEngineStage& Stage() { return *m_stage; }
    CEngineLog& LogSink() { return m_log; }
    CCaret& Caret() { return m_caret; }
    const std::deque<CCaret>& CallStack() const { return m_callStack; }
    std::map<std::string, std::set<int>>& AlreadyRead() { return m_alreadyRead; }
    const std::vector<std::string>& MacroFiles() const { return m_macroFiles; }
    const CLoadedScript* FindScript(const std::string& name) const;
    int Encoding() const { return m_encoding; }
    uint32_t Now() const { return m_now; }
    int AutosaveMode() const { return m_autosaveMode; }
    CScriptBlock& EventAction(EEventSlot slot) { return m_eventActions[slot]; }
    // A message layer's text effect definitions of one list, made on first
    // use; null for NONE.
    std::list<CTweenInfo>* SceneTweens(ESceneList list, const std::string& layer);
    // What a reveal plays: the layer's list, or an empty one for NONE (the
    // list while fast-forwarding) and for a layer without definitions.
    const std::list<CTweenInfo>& SceneTweenList(ESceneList list, const std::string& layer) const;
    // The backlog's text effect definitions by type (backlog_down_in ...).
    std::map<std::string, std::list<CTweenInfo>>& BacklogTweens() { return m_backlogTweens; }
    uint16_t Random() { return static_cast<uint16_t>(m_randomDistribution(m_random)); }
    // Headless runs: decide counts as pressed whenever the executor waits for
    // a click (and during the start-up fade).
    void SetAutoClick(bool on) { m_autoClick = on; }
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
    IEngineWindow* m_window;
    CStageHost m_stageHost{*this};
    std::unique_ptr<IEngineStage> m_stage;
    // Modes.
    bool m_autoModeAllowed = false;
    bool m_autoMode = false;
    std::map<std::string, std::pair<bool, std::string>> m_autoModeIndicators;
    bool m_skipAllowed = true;
    bool m_commandSkip = false;
    bool m_controlSkip = false;
    CTagTable m_tags;
    CVelmoraKeyConfig m_keyConfig;
    CVelmoraVariables m_variables;
    // After the variables: its host refers to them.
    CSaveData m_saveData;
    CEngineHooks m_hooks;
    uint32_t m_now = 0;
    std::mt19937 m_random;
    std::uniform_int_distribution<int> m_randomDistribution{0, 65535};
    int m_encoding = 0;
    // Scripts.
    std::map<std::string, CLoadedScript> m_scripts;
    std::vector<std::string> m_macroFiles;
    std::map<std::string, std::set<int>> m_alreadyRead;
    bool m_alreadyReadTracking = true;
    bool m_alreadyReadStatus = false;
    // Cursor.
    CCaret m_caret;
    std::deque<CCaret> m_callStack;
    std::deque<CScriptBlock> m_deferredEvents;
    // Right-click routine and requests.
    bool m_rclickRequest = false;
    bool m_hideRequest = false;
    bool m_backlogRequest = false;
    bool m_rclickEnabled = false;
    std::string m_rclickFile = "rclick.iet";
    bool m_rclickActive = false;
    int m_rclickDepth = 0;
    int m_autosaveMode = 0;
    CEngineLog m_log;
    // Auto mode settings.
    bool m_stopByClick = true;
    bool m_stopEndsAutoMode = true;
    std::vector<std::string> m_syncSe;
    bool m_skipUnread = false;
    // Hide and backlog.
    bool m_hideEnabled = false;
    std::set<std::string> m_hideLayers;
    std::string m_backlogLayer = "backlog";
    bool m_backlogEnabled = false;
    std::set<std::string> m_backlogHideLayers;
    std::map<std::string, std::pair<bool, std::string>> m_backlogLayers;
    std::map<std::string, CGlyphInfo> m_glyphs;
    // Text effect definitions per message layer, by list: in, out, show, hide.
    std::array<CSceneTweenMap, 4> m_sceneTweens;
    const std::list<CTweenInfo> m_noSceneTweens;
    std::map<std::string, std::list<CTweenInfo>> m_backlogTweens;
    std::string m_shownGlyph;
    bool m_shownGlyphHoming = false;
    // Fade after reset (used without a stage fade).
    uint32_t m_fadeEnd = 0;
    int m_direction = 0;
    int m_previousDirection = 0;
    std::map<int, CScriptBlock> m_keyPushActions;
    std::array<CScriptBlock, EVENT_SLOT_COUNT> m_eventActions;
    std::map<std::string, std::string> m_luaHandlers;
    bool m_firstClickHandled = false;
    bool m_firstRolloverHandled = false;
    bool m_autoClick = false;
    int m_videoSkipMode = 0;
};

}  // namespace velmora
