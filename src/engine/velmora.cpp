#include "engine/velmora.h"

#include <cctype>
#include <ctime>

#include "engine/minimal_stage.h"
#include "platform/charset.h"
#include "platform/dynamic_variables.h"

namespace velmora {

namespace {
const char* const kCopyright =
    "Velmora engine. Uses SDL2 (zlib licence), Lua 5.1 (MIT licence), libpng and zlib "
    "(libpng and zlib licences), libjpeg-turbo (IJG and BSD licences), FreeType (FreeType "
    "licence), libogg and libvorbis (BSD licence), FFmpeg (LGPL 2.1).";

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

void CGlyphInfo::Save(CArchive& archive) const {
    archive.Write(1, homing);
    archive.Write(2, lineConfigured);
    archive.Write(3, pageConfigured);
    archive.Write(4, lineLayer);
    archive.Write(5, pageLayer);
    archive.Write(6, static_cast<int32_t>(lineX));
    archive.Write(7, static_cast<int32_t>(lineY));
    archive.Write(8, static_cast<int32_t>(pageX));
    archive.Write(9, static_cast<int32_t>(pageY));
}

void CGlyphInfo::Load(CArchive& archive) {
    archive.Read(1, homing);
    archive.Read(2, lineConfigured);
    archive.Read(3, pageConfigured);
    archive.Read(4, lineLayer);
    archive.Read(5, pageLayer);
    archive.Read(6, lineX);
    archive.Read(7, lineY);
    archive.Read(8, pageX);
    archive.Read(9, pageY);
}

CVelmora::CVelmora(IEngineWindow* window, std::unique_ptr<IEngineStage> stage)
    : window_(window),
      stage_(stage ? std::move(stage) : std::make_unique<CMinimalStage>()),
      key_config_(CInput::Instance()),
      random_(static_cast<std::mt19937::result_type>(std::time(nullptr))) {
    variables_.AddQuote('\'');
    log_.SetDepthSource([this] { return call_stack_.size(); });
    RegisterTags();
    stage_->Attach(stage_host_, [this](const std::string& name, TagHandler handler) {
        tags_.Register(name, std::move(handler));
    });
    key_config_.InstallDefaults();
}

CVelmora::~CVelmora() {
    // The stage goes first: its tags and tweens call back into the engine.
    stage_.reset();
}

std::string CVelmora::ToUtf8(std::string_view text) const {
    return platform::ToUtf8(text, encoding_);
}

std::string CVelmora::Where(const CScriptBlock& block) const {
    return ToUtf8(caret_.script) + "(" + std::to_string(block.line) + "): ";
}

const CVelmora::CLoadedScript* CVelmora::FindScript(const std::string& name) const {
    auto it = scripts_.find(name);
    return it == scripts_.end() ? nullptr : &it->second;
}

std::list<CTweenInfo>* CVelmora::SceneTweens(ESceneList list, const std::string& layer) {
    if (list == ESceneList::NONE) return nullptr;
    return &scene_tweens_[static_cast<size_t>(list) - 1][layer];
}

const std::list<CTweenInfo>& CVelmora::SceneTweenList(ESceneList list, const std::string& layer) const {
    if (list == ESceneList::NONE) return no_scene_tweens_;
    const CSceneTweenMap& tweens = scene_tweens_[static_cast<size_t>(list) - 1];
    auto it = tweens.find(layer);
    return it == tweens.end() ? no_scene_tweens_ : it->second;
}

bool CVelmora::Init() {
    CDynamicVariables& config = CDynamicVariables::Instance();
    std::string boot = config.GetString("ini.Boot");
    if (!config.Has("ini.Boot")) boot = "main.iet";
    encoding_ = Lower(config.GetString("ini.Charset")) == "utf-8" ? 2 : 0;
    variables_.SetEncoding(encoding_);

    RemoveGlyph();
    SetAutoModeAllowed(false);
    SetSkipAllowed(true);
    auto_mode_indicators_.clear();
    variables_.Delete("");
    while (variables_.TopLocalScope()) variables_.PopLocalScope();
    macro_files_ = {"macro.iet"};
    already_read_tracking_ = true;
    already_read_status_ = false;

    caret_ = CCaret{};
    caret_.script = boot;
    call_stack_.clear();
    deferred_events_.clear();
    rclick_request_ = hide_request_ = backlog_request_ = false;
    rclick_active_ = false;
    rclick_depth_ = 0;
    rclick_enabled_ = false;
    rclick_file_ = "rclick.iet";
    autosave_mode_ = 0;

    log_.SetMode(config.GetInt("ini.DebugMode"));
    log_.SetLevel(config.GetInt("ini.DebugLevel"));

    stop_by_click_ = true;
    stop_ends_auto_mode_ = true;
    sync_se_.clear();
    skip_unread_ = false;
    glyphs_.clear();
    for (CSceneTweenMap& tweens : scene_tweens_) tweens.clear();
    backlog_tweens_.clear();
    shown_glyph_.clear();
    hide_enabled_ = false;
    hide_layers_.clear();
    backlog_layer_ = "backlog";
    backlog_enabled_ = false;
    backlog_hide_layers_.clear();
    backlog_layers_.clear();
    direction_ = previous_direction_ = 0;
    key_push_actions_.clear();
    for (CScriptBlock& action : event_actions_) action = CScriptBlock{};
    lua_handlers_.clear();
    fade_end_ = 0;

    stage_->Reset(encoding_);

    variables_.SetInt("s.bgmvol", 1000);
    variables_.SetInt("s.sevol", 1000);
    variables_.SetInt("s.automodewait", 1000);
    if (hooks_.loadPersistent) hooks_.loadPersistent();
    SetConstantVariables();

    std::string name = boot;
    if (LoadScript(name)) return true;
    caret_.script = name;
    return false;
}

void CVelmora::SetConstantVariables() {
    CDynamicVariables& config = CDynamicVariables::Instance();
    variables_.SetInt("s.opengles2capable", 0);
    variables_.SetInt("s.engineversion", 1609);
    variables_.SetInt("s.minimumsupportversion", 1103);
    variables_.SetInt("s.savedataversion", 1000);
    variables_.SetString("s.datapath", config.GetString("GameDataPath"));
    variables_.SetString("s.savepath", config.GetString("SaveDataPath"));
    variables_.SetString("s.copyright", kCopyright);
    variables_.SetInt("s.status.automode", 0);
    variables_.SetInt("s.status.commandskip", 0);
    variables_.SetInt("s.status.controlskip", 0);
    variables_.SetInt("s.status.alreadyread", 0);
    variables_.SetString("s.builddate", "Fri Apr 19 05:36:11 2013");
}

void CVelmora::CallLuaHandler(const std::string& event) {
    // Checked before the lookup: this runs every frame.
    if (!hooks_.callLua) return;
    auto it = lua_handlers_.find(event);
    if (it == lua_handlers_.end() || it->second.empty()) return;
    std::string& handler = it->second;
    std::string error;
    if (hooks_.callLua(handler, error)) {
        Log(1, "[Lua] %s %s: %s", event.c_str(), handler.c_str(), error.c_str());
        handler.clear();
    }
}

void CVelmora::Update(uint32_t now) {
    now_ = now;
    stage_->Update(now);
    if (hooks_.updateSound) hooks_.updateSound();

    if (log_.GetMode() == 2) {
        std::string text = log_.TakePending();
        if (hooks_.sendDebugLog && !text.empty()) hooks_.sendDebugLog(text);
    }
    if (hooks_.pollDebug) hooks_.pollDebug();

    first_click_handled_ = false;
    first_rollover_handled_ = false;

    CallLuaHandler("onEnterFrame");

    if (auto_mode_ && key_config_.IsTriggered(stop_by_click_ ? 10 : 11)) {
        SetAutoMode(false, false);
        return;
    }
    if (command_skip_ && key_config_.IsTriggered(13)) {
        SetCommandSkip(false, false);
        return;
    }
    bool held = key_config_.IsHeld(14);
    if (control_skip_ && !held)
        SetControlSkip(false, false);
    else if (!control_skip_ && held)
        SetControlSkip(true, false);

    RunExecutor();
}

void CVelmora::WriteSystemData(bool final) {
    if (hooks_.writeSystemData) hooks_.writeSystemData(final);
}

void CVelmora::SetStatus(int status) {
    if (caret_.status == STATUS_LOADING) return;
    int old = caret_.status;
    caret_.previousStatus = old;
    caret_.status = status;
    switch (status) {
    case STATUS_RUNNING:
        caret_.ClearWaits();
        RemoveGlyph();
        if (old == STATUS_CLICK_WAIT) CallLuaHandler("onClickWaitOut");
        break;
    case STATUS_CLICK_WAIT:
    case STATUS_STOPPED:
        if (!IsFastForward()) {
            if (autosave_mode_ == 2 && hooks_.writeAutosave) hooks_.writeAutosave(false);
            WriteSystemData(false);
        }
        if (status == STATUS_CLICK_WAIT) CallLuaHandler("onClickWaitIn");
        break;
    case STATUS_ENDED:
        WriteSystemData(true);
        break;
    case STATUS_HIDDEN:
        RunSlot(EVENT_HIDE_IN);
        break;
    case STATUS_BACKLOG:
        RunSlot(EVENT_BACKLOG_IN);
        break;
    default:
        break;
    }
}

void CVelmora::Resume() {
    int left = caret_.status;
    caret_.status = caret_.previousStatus;
    std::deque<CScriptBlock> deferred;
    deferred.swap(deferred_events_);
    for (const CScriptBlock& action : deferred) RunEventAction(action);
    if (left == STATUS_HIDDEN) RunSlot(EVENT_HIDE_OUT);
    if (left == STATUS_BACKLOG) RunSlot(EVENT_BACKLOG_OUT);
}

void CVelmora::RunSlot(EEventSlot slot) { RunEventAction(event_actions_[slot]); }

bool CVelmora::RunEventAction(const CScriptBlock& action) {
    if (action.name.empty()) return true;
    bool hasPlace = action.Has("file") || action.Has("label");
    if (hasPlace) {
        const std::string& file = action.Get("file");
        const std::string& label = action.Get("label");
        bool call = action.GetBool("call", false);
        if (call ? Call(file, label) : Jump(file, label)) return true;
    } else if (action.Has("handler")) {
        // Run the handler on a cursor of its own so that execution comes
        // back to the interrupted place as soon as it has run.
        call_stack_.push_back(caret_);
        caret_ = CCaret{};
        // Every stack entry has its scope, so Return stays paired.
        variables_.PushLocalScope();
    }
    if (action.Has("handler")) {
        CScriptBlock block(action.Get("handler"), action.line);
        block.params = action.params;
        caret_.pendingBlocks.push_back(std::move(block));
    }
    return false;
}

void CVelmora::OnLayerEvent(int kind, bool force, const CScriptBlock& action) {
    if (!force) {
        if (kind == 0) {
            if (first_click_handled_) return;
            first_click_handled_ = true;
        } else if (kind == 1) {
            if (first_rollover_handled_) return;
            first_rollover_handled_ = true;
        }
    }
    int s = caret_.status;
    if (s == STATUS_RUNNING || s == STATUS_CLICK_WAIT || s == STATUS_STOPPED || s == STATUS_WAITING)
        RunEventAction(action);
    else
        deferred_events_.push_back(action);
}

void CVelmora::OnExit() {
    if (autosave_mode_ != 0 && hooks_.writeAutosave) hooks_.writeAutosave(true);
    WriteSystemData(true);
}

void CVelmora::ResizeLayout() {
    if (stage_->IsSoftware()) return;
    stage_->ResetScreen();
}

void CVelmora::ToggleFullscreen() {
    if (stage_->IsSoftware()) return;
    if (window_) window_->ToggleFullscreen();
    ResizeLayout();
}

}  // namespace velmora
