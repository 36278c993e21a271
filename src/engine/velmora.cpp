/*
 * Holds the running game and drives it one frame at a time. Init sets up a fresh game from the
 * settings and loads the boot script; Update then runs the stage, the sound, the Lua frame
 * handler, the mode keys and the widgets before the script executor. SetStatus remembers one
 * earlier status, to which Resume returns. Layer events turn into jumps, calls or pending blocks
 * on the caret, or wait in a queue until Resume. Init, LoadScript, Jump and Call return true when
 * they fail.
 */
#include "engine/velmora.h"

#include <cctype>
#include <ctime>

#include "base/log.h"
#include "engine/minimal_stage.h"
#include "platform/charset.h"
#include "platform/dynamic_variables.h"

namespace velmora {

namespace {
const char* const kCopyright =
    "Velmora engine. Uses SDL2 (zlib licence), Lua 5.1 (MIT licence), libpng and zlib "
    "(libpng and zlib licences), libjpeg-turbo (IJG and BSD licences), FreeType (FreeType "
    "licence), libogg and libvorbis (BSD licence), FFmpeg (LGPL 2.1).";

// The stage fade after a reset, in ms.
constexpr uint32_t kRestartFadeTime = 1000;

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 can be where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

CVelmora::CVelmora(IEngineWindow* window, std::unique_ptr<IEngineStage> stage)
    : m_window(window),
      m_stage(stage ? std::move(stage) : std::make_unique<CMinimalStage>()),
      m_keyConfig(CInput::Instance()),
      m_random(static_cast<std::mt19937::result_type>(std::time(nullptr))) {
    m_variables.AddQuote('\'');
    m_log.SetDepthSource([this] { return m_callStack.size(); });
    m_lua = std::make_unique<CLua>(m_luaHost);
    m_saveData.callLuaWithFile = [this](const std::string& handler, const std::string& file, std::string& error) {
        // CallFunction returns true on failure, so false here means the handler ran and error is
        // left untouched.
        if (!m_lua->CallFunction(handler, {{"file", file}})) return false;
        error = m_lua->LastErrorForLog();
        return true;
    };
    RegisterTags();
    m_keyConfig.InstallDefaults();
}

// Left to themselves, members die in reverse order of declaration, which would put the stage and
// the sound after the caret and the event state that their callbacks reach. Hence the explicit
// resets.
CVelmora::~CVelmora() {
    // The debugger gets the last of the log and the end of the game.
    m_debug->Shutdown(m_log.GetMode() == 2 ? m_log.TakePending() : std::string());
    // The video and widget tags work on the stage; the stage and the sound go next: their
    // tags and tweens call back into the engine.
    m_video.reset();
    m_widgets.reset();
    // Built backlog pages hold glyph layers of the stage's factories.
    m_backlog.reset();
    m_stage.reset();
    m_sound.reset();
}

std::string CVelmora::ToUtf8(std::string_view text) const { return platform::ToUtf8(text, m_encoding); }

std::string CVelmora::Where(const CScriptBlock& block) const {
    return ToUtf8(m_caret.script) + "(" + std::to_string(block.line) + "): ";
}

// The pointer stays good while other scripts are added, as map entries do not move, but not once
// its entry is removed.
const CVelmora::CLoadedScript* CVelmora::FindScript(const std::string& name) const {
    auto it = m_scripts.find(name);
    return it == m_scripts.end() ? nullptr : &it->second;
}

std::list<CTweenInfo>* CVelmora::SceneTweens(ESceneList list, const std::string& layer) {
    if (list == ESceneList::NONE) return nullptr;
    // NONE is ruled out above, so the remaining values are one higher than their array index. The
    // brackets create an empty list for a layer seen for the first time.
    return &m_sceneTweens[static_cast<size_t>(list) - 1][layer];
}

void CVelmora::ShowText(CTextLayer& layer, ESceneList list, bool cont) {
    layer.Show(SceneTweenList(list, m_stage->CurrentMessageLayerName()), cont);
}

// The reading counterpart of SceneTweens: it adds no entry for an unknown layer and hands out the
// shared empty list instead, so the result can be used without a null check.
const std::list<CTweenInfo>& CVelmora::SceneTweenList(ESceneList list, const std::string& layer) const {
    if (list == ESceneList::NONE) return m_noSceneTweens;
    const CSceneTweenMap& tweens = m_sceneTweens[static_cast<size_t>(list) - 1];
    auto it = tweens.find(layer);
    return it == tweens.end() ? m_noSceneTweens : it->second;
}

// Returns true when the boot script cannot be loaded. Restart calls this again on a used engine,
// so a member holding game state needs its reset here.
bool CVelmora::Init() {
    CDynamicVariables& config = CDynamicVariables::Instance();
    std::string boot = config.GetString("ini.Boot");
    // The default applies only when the key is absent; a key that is present but empty is kept as
    // it is.
    if (!config.Has("ini.Boot")) boot = "main.iet";
    // UTF-8 in any letter case selects 2, and any other or missing charset selects 0. The
    // variables, the stage and the messages are given the same value below.
    m_encoding = Lower(config.GetString("ini.Charset")) == "utf-8" ? 2 : 0;
    m_variables.SetEncoding(m_encoding);

    RemoveGlyph();
    SetAutoModeAllowed(false);
    SetSkipAllowed(true);
    m_variables.Delete("");
    while (m_variables.TopLocalScope()) m_variables.PopLocalScope();
    m_macroFiles = {"macro.iet"};
    m_alreadyRead.tracking = true;
    m_alreadyRead.status = false;

    // Replaced as a whole and not through SetStatus, so no save hook or Lua handler runs, and a
    // loading status cannot block the reset.
    m_caret = CCaret{};
    m_caret.script = boot;
    m_callStack.clear();
    m_layerEvents.deferred.clear();
    m_rightClick = SRightClick{};
    m_autosaveMode = 0;

    m_log.SetMode(config.GetInt("ini.DebugMode"));
    m_log.SetLevel(config.GetInt("ini.DebugLevel"));
    if (config.Has("ini.DebugLinkName")) m_debug->SetLinkName(config.GetString("ini.DebugLinkName"));
    m_debug->StartServer(config.GetInt("ini.DebugServer"), config.GetString("ini.DebugServerAddress"));
    // A debugger started before the game gets the log from the beginning.
    if (m_log.GetMode() == 2) m_debug->OpenLink();
    m_lua->SetTimeLimit(config.Has("ini.LuaTimeLimit") ? config.GetInt("ini.LuaTimeLimit") : CLua::kDefaultTimeLimit);

    m_modeSettings = SModeSettings{};
    m_glyphs = SGlyphs{};
    for (CSceneTweenMap& tweens : m_sceneTweens) tweens.clear();
    m_hideBacklog = SHideBacklog{};
    m_backlog = MakeBacklog();
    m_direction = SDirection{};
    m_eventActions = SEventActions{};
    m_luaHandlers.clear();
    m_fadeEnd = 0;
    m_http.Reset();
    m_videoWait = SVideoWait{};
    // A movie belongs to the game that started it.
    if (m_video) m_video->CloseMovie();

    m_sound->Reset();
    m_stage->Reset(m_encoding);
    m_messages->Reset(m_encoding);
    if (m_widgets) m_widgets->Reset();

    // The order counts: these defaults come before the persistent data, which may replace them,
    // and the constants come after it, so that stored values cannot override them.
    m_variables.SetInt("s.bgmvol", 1000);
    m_variables.SetInt("s.sevol", 1000);
    m_variables.SetInt("s.automodewait", 1000);
    if (m_hooks.loadPersistent) m_hooks.loadPersistent();
    SetConstantVariables();

    // LoadScript takes the name by reference and may change it, so the caret gets the name as it
    // comes back. On failure the caret keeps the boot name.
    std::string name = boot;
    if (LoadScript(name)) return true;
    m_caret.script = name;
    return false;
}

void CVelmora::SetConstantVariables() {
    CDynamicVariables& config = CDynamicVariables::Instance();
    m_variables.SetInt("s.opengles2capable", 0);
    m_variables.SetInt("s.engineversion", 1609);
    m_variables.SetInt("s.minimumsupportversion", 1103);
    m_variables.SetInt("s.savedataversion", 1000);
    m_variables.SetString("s.datapath", config.GetString("GameDataPath"));
    m_variables.SetString("s.savepath", config.GetString("SaveDataPath"));
    m_variables.SetString("s.copyright", kCopyright);
    m_variables.SetInt("s.status.automode", 0);
    m_variables.SetInt("s.status.commandskip", 0);
    m_variables.SetInt("s.status.controlskip", 0);
    m_variables.SetInt("s.status.alreadyread", 0);
    m_variables.SetString("s.builddate", "Fri Apr 19 05:36:11 2013");
}

void CVelmora::CallLuaHandler(const std::string& event) {
    auto it = m_luaHandlers.find(event);
    if (it == m_luaHandlers.end() || it->second.empty()) return;
    // A copy: the handler may set another one while it runs.
    const std::string handler = it->second;
    if (!m_lua->CallFunction(handler, {})) return;
    Log(1, "[Lua] %s %s: %s", event.c_str(), ToUtf8(handler).c_str(), m_lua->LastErrorForLog().c_str());
    // Looked up again because the handler may have changed the map. If A set B before failing, the
    // slot holds B and stays; only a slot still holding A is cleared, so A does not fail again
    // each frame.
    std::string& slot = m_luaHandlers[event];
    if (slot == handler) slot.clear();
}

// The time is stored first because waits and fades started during the frame count from m_now.
void CVelmora::Update(uint32_t now) {
    m_now = now;
    m_stage->Update(now);
    m_sound->Update();

    if (m_log.GetMode() == 2) {
        // Taken even without a hook to send it; the text is then dropped.
        std::string text = m_log.TakePending();
        if (m_hooks.sendDebugLog && !text.empty()) m_hooks.sendDebugLog(text);
    }
    if (m_hooks.pollDebug) m_hooks.pollDebug();

    // Reopens the filter in OnLayerEvent, which lets one unforced click and one unforced rollover
    // through until the next reset.
    m_layerEvents.firstClickHandled = false;
    m_layerEvents.firstRolloverHandled = false;

    m_sound->SyncVariables();
    CallLuaHandler("onEnterFrame");

    if (m_modes.autoMode &&
        m_keyConfig.IsTriggered(m_modeSettings.stopByClick ? ROLE_AUTOMODE_OFF_BY_CLICK : ROLE_AUTOMODE_OFF)) {
        SetAutoMode(false, false);
        // The frame ends before the widgets and the executor, so the key press that stops the mode
        // is not also read by the script in this frame.
        return;
    }
    if (m_modes.commandSkip && m_keyConfig.IsTriggered(ROLE_COMMANDSKIP_OFF)) {
        SetCommandSkip(false, false);
        return;
    }
    // Control skip follows the key: SetControlSkip is called only when key and mode differ, not on
    // each frame the key is held.
    bool held = m_keyConfig.IsHeld(ROLE_CONTROLSKIP);
    if (m_modes.controlSkip && !held)
        SetControlSkip(false, false);
    else if (!m_modes.controlSkip && held)
        SetControlSkip(true, false);

    if (m_widgets) m_widgets->Update();
    RunExecutor();
}

void CVelmora::WriteSystemData(bool final) {
    if (m_hooks.writeSystemData) m_hooks.writeSystemData(final);
}

// Only one earlier status is kept. Going from running to waiting and then setting waiting again
// leaves waiting as the previous status, so Resume would not return to running.
void CVelmora::SetStatus(int status) {
    // While loading, requests from tags and tweens are ignored; leaving that status takes a direct
    // write to the caret.
    if (m_caret.status == STATUS_LOADING) return;
    int old = m_caret.status;
    m_caret.previousStatus = old;
    m_caret.status = status;
    switch (status) {
    case STATUS_RUNNING:
        m_caret.ClearWaits();
        RemoveGlyph();
        if (old == STATUS_CLICK_WAIT) CallLuaHandler("onClickWaitOut");
        break;
    case STATUS_CLICK_WAIT:
    case STATUS_STOPPED:
        // Fast-forwarding passes many click waits, and none of them should cost a file write. The
        // Lua handler below still runs for each.
        if (!IsFastForward()) {
            if (m_autosaveMode == 2 && m_hooks.writeAutosave) m_hooks.writeAutosave(false);
            WriteSystemData(false);
        }
        if (status == STATUS_CLICK_WAIT) CallLuaHandler("onClickWaitIn");
        break;
    case STATUS_ENDED: WriteSystemData(true); break;
    // The status is already set when the slot runs. RunSlot bypasses OnLayerEvent, which would
    // defer the action in this very status.
    case STATUS_HIDDEN: RunSlot(EVENT_HIDE_IN); break;
    case STATUS_BACKLOG: RunSlot(EVENT_BACKLOG_IN); break;
    default: break;
    }
}

// Writes the status directly, so unlike SetStatus(STATUS_RUNNING) it clears no waits, removes no
// glyph and calls no onClickWaitOut.
void CVelmora::Resume() {
    int left = m_caret.status;
    m_caret.status = m_caret.previousStatus;
    std::deque<CScriptBlock> deferred;
    // The queue is emptied first: an action that leads to another deferral then adds to the new
    // queue and not to the one being walked.
    deferred.swap(m_layerEvents.deferred);
    for (const CScriptBlock& action : deferred) RunEventAction(action);
    // Tested on the status saved at the top, since the caret's own has been overwritten and an
    // action may have replaced the caret.
    if (left == STATUS_HIDDEN) RunSlot(EVENT_HIDE_OUT);
    if (left == STATUS_BACKLOG) RunSlot(EVENT_BACKLOG_OUT);
}

void CVelmora::RunSlot(EEventSlot slot) { RunEventAction(m_eventActions.slots[slot]); }

// Returns true when there was nothing to run or the place was not found, false when the action
// took effect. With both a place and a handler, the jump or call comes first and the handler is
// queued at the new place.
bool CVelmora::RunEventAction(const CScriptBlock& action) {
    if (action.name.empty()) return true;
    bool hasPlace = action.Has("file") || action.Has("label");
    if (hasPlace) {
        const std::string file(action.Get("file"));
        const std::string label(action.Get("label"));
        bool call = action.GetBool("call", false);
        if (call ? Call(file, label) : Jump(file, label)) {
            Log(1, "%s 指定された場所は見つかりません。",
                DescribePlace(action, call ? "call" : "jump", file, &label).c_str());
            return true;
        }
    } else if (action.Has("handler")) {
        // Run the handler on a cursor of its own so that execution comes
        // back to the interrupted place as soon as it has run.
        m_callStack.push_back(m_caret);
        m_caret = CCaret{};
        // Every stack entry has its scope, so Return stays paired.
        m_variables.PushLocalScope();
    }
    if (action.Has("handler")) {
        // The handler's value becomes the tag name and the parameters are copied whole:
        // handler=foo with x=1 queues a block foo that can read x. It keeps the action's line for
        // messages.
        CScriptBlock block(action.Get("handler"), action.line);
        block.params = action.params;
        m_caret.pendingBlocks.push_back(std::move(block));
    }
    return false;
}

// Kind 0 is a click and kind 1 a rollover; other kinds are never filtered. A second unforced click
// in the same frame is dropped, not deferred, even if the first one only went into the queue.
void CVelmora::OnLayerEvent(int kind, bool force, const CScriptBlock& action) {
    if (!force) {
        if (kind == 0) {
            if (m_layerEvents.firstClickHandled) return;
            m_layerEvents.firstClickHandled = true;
        } else if (kind == 1) {
            if (m_layerEvents.firstRolloverHandled) return;
            m_layerEvents.firstRolloverHandled = true;
        }
    }
    // In these four statuses the script can be diverted at once. In others, such as a fade or the
    // backlog, the action waits for Resume.
    int s = m_caret.status;
    if (s == STATUS_RUNNING || s == STATUS_CLICK_WAIT || s == STATUS_STOPPED || s == STATUS_WAITING)
        RunEventAction(action);
    else
        m_layerEvents.deferred.push_back(action);
}

void CVelmora::Restart() {
    // Must come before Init, which resets the variables and modes that belong to the game being
    // left.
    WriteSystemData(true);
    if (Init()) Log(1, "%s", "起動スクリプトの読み込みに失敗しました。");
    // Init's status becomes the previous one here, and the Resume at the end of the fade returns
    // to it. This happens even if the boot script failed to load.
    SetStatus(STATUS_FADE);
    // Set after Init, which zeroes it. With m_now at 5000 the fade ends at 6000.
    m_fadeEnd = m_now + kRestartFadeTime;
    m_stage->StartFade([this] { Resume(); });
}

void CVelmora::OnExit() {
    // Any mode but 0 saves on exit, whereas the save at click waits and stops needs mode 2.
    if (m_autosaveMode != 0 && m_hooks.writeAutosave) m_hooks.writeAutosave(true);
    WriteSystemData(true);
}

void CVelmora::ResizeLayout() {
    if (m_stage->IsSoftware()) return;
    m_stage->ResetScreen();
}

void CVelmora::ToggleFullscreen() {
    if (m_stage->IsSoftware()) return;
    // The window changes first, so that the screen is reset with the new mode in place.
    if (m_window) m_window->ToggleFullscreen();
    ResizeLayout();
}

}  // namespace velmora
