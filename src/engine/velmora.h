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

#include "engine/backlog_host.h"
#include "engine/caret.h"
#include "engine/debug_host.h"
#include "engine/engine_hooks.h"
#include "engine/engine_log.h"
#include "engine/engine_state.h"
#include "engine/engine_window.h"
#include "engine/http_host.h"
#include "engine/lua_host.h"
#include "engine/message_host.h"
#include "engine/sound_host.h"
#include "engine/stage_host.h"
#include "engine/tag_table.h"
#include "engine/video_host.h"
#include "engine/widget_host.h"
#include "file/missing_names.h"
#include "input/key_config.h"
#include "lua/lua_bridge.h"
#include "net/debug_system.h"
#include "net/velmora_http.h"
#include "save/save_data.h"
#include "save/tween_info_serializer.h"
#include "script/velmora_variables.h"
#include "sound/sound_system.h"
#include "stage/engine_stage.h"
#include "text/backlog.h"
#include "text/message_system.h"
#include "ui/widget_tags.h"
#include "video/video_tags.h"

namespace velmora {

class CVelmora {
public:
    using EEventSlot = velmora::EEventSlot;
    using enum velmora::EEventSlot;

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

    [[nodiscard]] bool Init();
    void Update(uint32_t now);
    int GetStatus() const { return m_caret.status; }
    void SetStatus(int status);
    void Resume();
    bool IsFastForward() const { return m_modes.skipAllowed && (m_modes.commandSkip || m_modes.controlSkip); }
    void ExecuteBlock(const CScriptBlock& block, bool internal);
    bool RunEventAction(const CScriptBlock& action);
    void OnLayerEvent(int kind, bool force, const CScriptBlock& action);
    [[nodiscard]] bool LoadScript(std::string& name);
    // Drops every parsed script and loads those of the call stack and the
    // current one again (debugreload, F5).
    void ReloadScripts();
    [[nodiscard]] bool Jump(const std::string& file, const std::string& label);
    [[nodiscard]] bool Call(const std::string& file, const std::string& label);
    bool Return();
    void SetAutoMode(bool on, bool forced);
    void SetAutoModeAllowed(bool allowed);
    void SetCommandSkip(bool on, bool forced);
    void SetControlSkip(bool on, bool forced);
    void SetSkipAllowed(bool allowed);
    void OnExit();
    void ResizeLayout();
    void ToggleFullscreen();
    bool IsFullscreen() const { return m_window && m_window->IsFullscreen(); }
    // `reset`: the game starts again from the boot script behind the stage
    // fade.
    void Restart();
    // Writes system.dat (final: the game is ending).
    void WriteSystemData(bool final);

    // --- access for subsystems, tools and tests ---
    IEngineWindow* Window() { return m_window; }
    CTagTable& Tags() { return m_tags; }
    CEngineHooks& Hooks() { return m_hooks; }
    CVelmoraVariables& Variables() { return m_variables; }
    CSaveData& SaveData() { return m_saveData; }
    CVelmoraKeyConfig& KeyConfig() { return m_keyConfig; }
    IEngineStage& Stage() { return *m_stage; }
    CSoundSystem& Sound() { return *m_sound; }
    CMessageSystem& Messages() { return *m_messages; }
    CEngineLog& LogSink() { return m_log; }
    CCaret& Caret() { return m_caret; }
    const std::deque<CCaret>& CallStack() const { return m_callStack; }
    std::deque<CCaret>& CallStack() { return m_callStack; }
    SAlreadyRead& AlreadyRead() { return m_alreadyRead; }
    std::vector<std::string>& MacroFiles() { return m_macroFiles; }
    const CLoadedScript* FindScript(const std::string& name) const;
    int Encoding() const { return m_encoding; }
    uint32_t Now() const { return m_now; }
    int AutosaveMode() const { return m_autosaveMode; }
    void SetAutosaveMode(int mode) { m_autosaveMode = mode; }
    const SModes& Modes() const { return m_modes; }
    SModeSettings& ModeSettings() { return m_modeSettings; }
    SRightClick& RightClick() { return m_rightClick; }
    SHideBacklog& HideBacklog() { return m_hideBacklog; }
    SEventActions& EventActions() { return m_eventActions; }
    SVideoWait& VideoWait() { return m_videoWait; }
    CScriptBlock& EventAction(EEventSlot slot) { return m_eventActions.slots[slot]; }
    // Glyph settings per message layer, and those of the current one.
    std::map<std::string, CGlyphInfo>& GlyphSettings() { return m_glyphs.settings; }
    CGlyphInfo& CurrentGlyphInfo();
    // Lua handler names by event (onEnterFrame ...).
    std::map<std::string, std::string>& LuaHandlers() { return m_luaHandlers; }
    // The Lua state lives as long as the engine: `reset` and loads keep it.
    CLua& Lua() { return *m_lua; }
    CDebugSystem& Debug() { return *m_debug; }
    // Text effect definitions of the message layers, by list: in, out, show,
    // hide.
    std::array<CSceneTweenMap, 4>& SceneTweenMaps() { return m_sceneTweens; }
    // A message layer's text effect definitions of one list, made on first
    // use; null for NONE.
    std::list<CTweenInfo>* SceneTweens(ESceneList list, const std::string& layer);
    // What a reveal plays: the layer's list, or an empty one for NONE (the
    // list while fast-forwarding) and for a layer without definitions.
    const std::list<CTweenInfo>& SceneTweenList(ESceneList list, const std::string& layer) const;
    // Reveals (or hides) the current message layer's text with one of its
    // lists.
    void ShowText(CTextLayer& layer, ESceneList list, bool cont);
    // Takes the click-wait glyph away (the message layer changes).
    void RemoveClickGlyph() { RemoveGlyph(); }
    CBackLog& Backlog() { return *m_backlog; }
    // The backlog as a display object, for the scroll view.
    std::shared_ptr<IDisplayObject> BacklogObject() { return m_backlog; }
    // The backlog a load reads into before it replaces the running one.
    std::shared_ptr<CBackLog> MakeBacklog() { return std::make_shared<CBackLog>(m_backlogHost); }
    void SetBacklog(std::shared_ptr<CBackLog> backlog) { m_backlog = std::move(backlog); }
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
    // Real time one frame may spend running blocks before the rest waits for
    // the next frame, however cheap or dear each block is.
    static constexpr uint32_t kFrameTimeBudgetMs = 50;

    // The constant system variables (s.engineversion ...).
    void SetConstantVariables();

private:
    void RegisterTags();
    void RunExecutor();
    bool RunWaitStatus();
    void RunAlreadyReadStep(const CLoadedScript& script, int position);
    // The loaded script the caret is in, or nullptr.
    const CLoadedScript* RunningScript();
    void EnterHide();
    void LeaveHide();
    bool EnterBacklog();
    void LeaveBacklog();
    void RunSlot(EEventSlot slot);
    bool RoleTriggered(int role);
    bool DecideTriggered();
    void ShowGlyph();
    void RemoveGlyph();
    // Runs the Lua handler set for event; a failing one is dropped.
    void CallLuaHandler(const std::string& event);
    void CallMacro(const CScriptBlock& block);

    // Stage and window; the stage's tags call back through the host.
    IEngineWindow* m_window;
    CStageHost m_stageHost{*this};
    std::unique_ptr<IEngineStage> m_stage;
    // Music, effects and their tags (state group 17).
    CSoundHost m_soundHost{*this};
    std::unique_ptr<CSoundSystem> m_sound = std::make_unique<CSoundSystem>();
    // Message-layer tags and their state (font stacks, chgmsg, ruby).
    CMessageHost m_messageHost{*this};
    std::unique_ptr<CMessageSystem> m_messages = std::make_unique<CMessageSystem>();
    SModes m_modes;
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
    // The caret's script as last found, so that each block does not search
    // for it again; forgotten when the scripts are cleared.
    std::string m_runningScriptName;
    const CLoadedScript* m_runningScript = nullptr;
    // Names no script was found for (unknown tags look for macro files each
    // time they run), while the game data stays the same.
    CMissingNames m_missingScripts;
    std::vector<std::string> m_macroFiles;
    SAlreadyRead m_alreadyRead;
    // Cursor.
    CCaret m_caret;
    std::deque<CCaret> m_callStack;
    SLayerEventState m_layerEvents;
    SRightClick m_rightClick;
    int m_autosaveMode = 0;
    CEngineLog m_log;
    SModeSettings m_modeSettings;
    std::array<CSceneTweenMap, 4> m_sceneTweens;
    const std::list<CTweenInfo> m_noSceneTweens;
    SHideBacklog m_hideBacklog;
    // Pages read so far; a game's start makes a new one.
    CBacklogHost m_backlogHost{*this};
    std::shared_ptr<CBackLog> m_backlog = std::make_shared<CBackLog>(m_backlogHost);
    SGlyphs m_glyphs;
    // End of the fade after a reset: a click before it cuts the fade short.
    uint32_t m_fadeEnd = 0;
    SDirection m_direction;
    SEventActions m_eventActions;
    std::map<std::string, std::string> m_luaHandlers;
    // The copies ExecuteBlock hands to handlers, one per nesting level, kept
    // so that copying a block reuses their storage (a deque: a deeper level
    // never moves the blocks of those running).
    std::deque<CScriptBlock> m_runningBlocks;
    size_t m_runningDepth = 0;
    CLuaHost m_luaHost{*this};
    std::unique_ptr<CLua> m_lua;
    // The script's HTTP request and the tags that start it.
    CHttpHost m_httpHost{*this};
    CVelmoraHttp m_http;
    bool m_autoClick = false;
    SVideoWait m_videoWait;
    // The video tags, on a full stage only; they go before the stage.
    CVideoHost m_videoHost{*this};
    std::unique_ptr<CVideoTags> m_video;
    // Sliders, the text field, the dialog and the IME, on a full stage only.
    CWidgetHost m_widgetHost{*this};
    std::unique_ptr<CWidgetTags> m_widgets;
    // The debug server, the debugger link and their tags.
    CDebugHost m_debugHost{*this};
    std::unique_ptr<CDebugSystem> m_debug = std::make_unique<CDebugSystem>(m_debugHost);
};

}  // namespace velmora
