// The executor: runs blocks until one waits, and polls the wait conditions
// of every status.
#include <algorithm>
#include <new>

#include "base/log.h"
#include "engine/velmora.h"
#include "platform/clock.h"
#include "platform/key_state.h"

namespace velmora {

// Role numbers stand for whatever keys m_keyConfig binds to them, so the executor's cases test
// roles; F5 and the keyPush actions are asked of CInput directly.
bool CVelmora::RoleTriggered(int role) { return m_keyConfig.IsTriggered(role); }

// While m_autoClick is set this is true on each call, so click waits and fades pass by themselves.
bool CVelmora::DecideTriggered() {
    bool pressed = RoleTriggered(ROLE_DECIDE);
    return pressed || m_autoClick;
}

void CVelmora::RunAlreadyReadStep(const CLoadedScript& script, int position) {
    if (!m_alreadyRead.tracking) return;
    static const CTagName kAlreadyRead("alreadyread");
    // The tag itself is neither marked as read nor allowed to change the status.
    if (script.blocks[static_cast<size_t>(position)].name == kAlreadyRead) return;
    if (m_alreadyRead.blocks.MarkRead(m_caret.script, position)) {
        if (!m_modeSettings.skipUnread) SetCommandSkip(false, false);
        if (m_alreadyRead.status) {
            m_alreadyRead.status = false;
            m_variables.SetInt("s.status.alreadyread", 0);
        }
    } else if (!m_alreadyRead.status) {
        m_alreadyRead.status = true;
        m_variables.SetInt("s.status.alreadyread", 1);
    }
}

// Keeps the last lookup, as this is asked for each script block. The name is compared because
// m_caret.script can be set directly, as CLuaHost::SetCurrentScript does. The pointer leads into
// m_scripts, so code that removes or moves that entry must reset m_runningScript.
const CVelmora::CLoadedScript* CVelmora::RunningScript() {
    if (m_caret.script.empty()) return nullptr;
    if (m_runningScript && m_runningScriptName == m_caret.script) return m_runningScript;
    auto it = m_scripts.find(m_caret.script);
    if (it == m_scripts.end()) return nullptr;
    m_runningScriptName = m_caret.script;
    m_runningScript = &it->second;
    return m_runningScript;
}

// Does one frame's work. Each pass acts on the current status: running takes one block, the others
// poll their end condition. A click wait, stop or timed wait that ends goes on to the next blocks
// in the same frame; the remaining cases end the frame even when they resume.
void CVelmora::RunExecutor() {
    int budget = kMaxBlocksPerFrame;
    const uint32_t started = platform::WallTimeGetTime();
    // On the virtual clock (headless runs) the result must not depend on the
    // speed of the machine: only the block count limits a frame there.
    const bool timed = !platform::IsVirtualClock();
    for (;;) {
        switch (m_caret.status) {
        case STATUS_RUNNING: {
            // Both limits are tested before a block is taken, so leaving loses none and the next
            // call goes on from the same place. With a limit of 3 the count goes 2, 1, 0 for three
            // passes and the fourth returns.
            if (--budget < 0) return;
            // The clock is asked only now and then: it costs a system call.
            if (timed && budget % 1024 == 0 && platform::WallTimeGetTime() - started > kFrameTimeBudgetMs) return;
            // Queued blocks go ahead of the script's own, and the script position stands still
            // meanwhile.
            if (!m_caret.pendingBlocks.empty()) {
                // Taken out of the queue before it runs, because its handler may add to the queue
                // or empty it.
                CScriptBlock block = std::move(m_caret.pendingBlocks.front());
                m_caret.pendingBlocks.pop_front();
                ExecuteBlock(block, false);
            } else {
                const CLoadedScript* script = RunningScript();
                // Running past the last block acts as a return to the caller. Return gives true
                // when there is nowhere to go back to, and then the run ends; otherwise the next
                // pass reads the restored caret.
                if (!script || m_caret.position < 0 || static_cast<size_t>(m_caret.position) >= script->blocks.size()) {
                    if (Return()) {
                        SetStatus(STATUS_ENDED);
                        return;
                    }
                    continue;
                }
                RunAlreadyReadStep(*script, m_caret.position);
                // ExecuteBlock copies the block before its handler runs, so a
                // reload inside a tag leaves nothing dangling.
                const CScriptBlock& block = script->blocks[static_cast<size_t>(m_caret.position)];
                // Advanced before the handler runs, so the target of a jump made by the tag is not
                // stepped over afterwards. ShowGlyph also relies on the position naming the
                // following block.
                ++m_caret.position;
                ExecuteBlock(block, false);
            }
            if (m_caret.status == STATUS_ENDED) return;
            if (m_caret.status != STATUS_RUNNING) return;
            continue;
        }
        case STATUS_CLICK_WAIT:
        case STATUS_STOPPED:
        case STATUS_WAITING:
            if (!RunWaitStatus()) return;
            continue;
        case STATUS_FADE:
            if (DecideTriggered() || IsFastForward()) {
                m_stage->FinishFade();
                // A key pressed at or after m_fadeEnd has cut nothing short and does not count as
                // a skip.
                if (m_now < m_fadeEnd) m_variables.SetInt("s.clickskip", 1);
            }
            return;
        case STATUS_HIDDEN:
            if (RoleTriggered(ROLE_SHOW)) LeaveHide();
            return;
        case STATUS_BACKLOG: {
            // A true from the hook closes the backlog just as the close key does.
            bool past = m_hooks.scrollBacklog &&
                        m_hooks.scrollBacklog(RoleTriggered(ROLE_BACKLOG_BACK), RoleTriggered(ROLE_BACKLOG_FORWARD));
            if (RoleTriggered(ROLE_BACKLOG_CLOSE) || past) LeaveBacklog();
            return;
        }
        case STATUS_VIDEO:
            // A movie that is gone or has ended by itself resumes without setting s.clickskip.
            // Skip modes other than 1 and 2 leave no key to cut it short.
            if (!m_video || !m_video->IsMovieOpen()) {
                Resume();
                return;
            }
            // A movie is no click wait: -autoclick leaves it alone.
            if ((m_videoWait.skipMode == 1 && (RoleTriggered(ROLE_DECIDE) || IsFastForward())) ||
                (m_videoWait.skipMode == 2 && RoleTriggered(ROLE_RCLICK))) {
                m_video->CloseMovie();
                Resume();
                m_variables.SetInt("s.clickskip", 1);
            }
            return;
        case STATUS_HTTP:
            // Without the hook nothing could report the end of the request, so the wait is over at
            // once.
            if (!m_hooks.isHttpDone || m_hooks.isHttpDone()) Resume();
            return;
        default: return;
        }
    }
}

// Returns true to continue the executor loop, false to end the frame.
bool CVelmora::RunWaitStatus() {
    int status = m_caret.status;
    // Keys and requests count in these two statuses; STATUS_WAITING goes straight to the deadline
    // and the end conditions below. The first branch that returns leaves the later ones for
    // another pass.
    if (status == STATUS_CLICK_WAIT || status == STATUS_STOPPED) {
        // 1. Key-push actions (a successful one ends the frame).
        for (auto& [key, action] : m_eventActions.keyPush) {
            if (CInput::Instance().IsPressed(key)) {
                // Copied in case the action changes keyPush while it runs. A false result returns
                // at once, before the loop touches the map again.
                CScriptBlock copy = action;
                if (!RunEventAction(copy)) return false;
            }
        }
        // 2. Screen direction.
        if (m_direction.current != m_direction.previous) {
            m_variables.SetInt("s.status.screendirection", m_direction.current);
            m_variables.SetInt("s.status.screendirectionprevious", m_direction.previous);
            // Updated before the action runs, so one turn of the screen fires it once. The two
            // variables are set earlier still, for the action to read.
            m_direction.previous = m_direction.current;
            if (!RunEventAction(m_eventActions.slots[EVENT_DIRECTION_CHANGE])) return true;
        }
        // 3. Right-click routine.
        if (m_rightClick.active && (m_rightClick.request || RoleTriggered(ROLE_RCLICK_LEAVE))) {
            m_rightClick.request = false;
            while (m_rightClick.active) {
                if (Return()) break;
            }
            std::string file = m_rightClick.file;
            const std::string leave = "leave";
            if (Jump(file, leave))
                Log(1, "%s 指定された場所は見つかりません。",
                    DescribePlace(CScriptBlock{}, "jump", file, &leave).c_str());
            return true;
        }
        if (m_rightClick.enabled && !m_rightClick.active && (m_rightClick.request || RoleTriggered(ROLE_RCLICK))) {
            m_rightClick.request = false;
            std::string file = m_rightClick.file;
            // LoadScript works on a copy, so the name it leaves there can be compared with the
            // running script while file stays as configured. A request made inside the routine's
            // own file is dropped instead of nesting a second call.
            std::string loaded = file;
            bool inRoutine = !LoadScript(loaded) && loaded == m_caret.script;
            if (inRoutine) return false;
            if (Call(file, "")) {
                Log(1, "%s 指定された場所は見つかりません。",
                    DescribePlace(CScriptBlock{}, "call", file, nullptr).c_str());
                // Nothing changed: asking again in this frame would loop.
                return false;
            }
            // Set after Call has succeeded, so a missing file does not leave the routine marked as
            // active.
            m_rightClick.active = true;
            m_rightClick.depth = 0;
            return true;
        }
        // 4. Hide.
        if (!m_rightClick.active &&
            ((m_hideBacklog.hideEnabled && RoleTriggered(ROLE_HIDE)) || m_rightClick.hideRequest)) {
            m_rightClick.hideRequest = false;
            EnterHide();
            return false;
        }
        // 5. Backlog.
        if (!m_rightClick.active &&
            ((m_hideBacklog.backlogEnabled && RoleTriggered(ROLE_BACKLOG)) || m_rightClick.backlogRequest)) {
            m_rightClick.backlogRequest = false;
            EnterBacklog();
            return false;
        }
        // 6. Mode keys.
        if (RoleTriggered(ROLE_AUTOMODE_ON)) {
            SetAutoMode(true, false);
            return false;
        }
        if (RoleTriggered(ROLE_COMMANDSKIP_ON)) {
            SetCommandSkip(true, false);
            return false;
        }
        // 7. Reload.
        if (m_log.GetMode() != 0 && CInput::Instance().IsPressed(platform::VK_F5) && m_hooks.reloadScripts)
            m_hooks.reloadScripts();
    }
    CTextLayer* layer = m_stage->CurrentMessageLayer();
    if (status == STATUS_CLICK_WAIT) {
        // A press while text is still appearing completes it and keeps waiting; a press once all
        // is shown ends the wait. A missing layer counts as fully shown.
        if (DecideTriggered() || IsFastForward()) {
            if (!layer || layer->IsShowDone()) {
                SetStatus(STATUS_RUNNING);
                return true;
            }
            layer->FinishShow();
            m_variables.SetInt("s.clickskip", 1);
        }
        if (!layer || layer->IsShowDone()) {
            ShowGlyph();
            // Zero means no deadline, so the auto mode timer starts once, when the text is
            // complete. At m_now 5000 with s.automodewait 1500 the deadline is 6500, and the wait
            // ends in the first frame after that time.
            if (m_caret.waitUntil == 0 && m_modes.autoMode)
                m_caret.waitUntil = m_now + static_cast<uint32_t>(m_variables.GetInt("s.automodewait"));
        }
    }
    // The signed difference keeps the order right when the 32-bit clock wraps: a deadline of
    // 4294967290 and a clock of 5 give 11, which is past.
    if (m_caret.waitUntil != 0 && static_cast<int32_t>(m_now - m_caret.waitUntil) > 0) {
        bool soundsPlaying = false;
        // In auto mode a listed sound effect that still plays holds the wait open. The deadline
        // stays set, so this is asked again in the next frame.
        if (m_modes.autoMode)
            soundsPlaying = std::any_of(m_modeSettings.syncSe.begin(), m_modeSettings.syncSe.end(),
                                        [this](const std::string& n) { return m_sound->IsEffectPlaying(n); });
        if (!soundsPlaying) {
            SetStatus(STATUS_RUNNING);
            return true;
        }
    }
    // The first flag that is set decides alone; later ones are not looked at. A missing layer or
    // video player counts as done, or the script would hang.
    bool over = false;
    if (m_caret.waitForReveal)
        over = !layer || layer->IsShowDone();
    else if (m_caret.waitForClear)
        over = !layer || layer->IsClearDone();
    else if (m_caret.waitForSound)
        over = !m_sound->IsEffectHandlePlaying(m_caret.soundHandle);
    else if (m_caret.waitForVideo)
        over = !m_video || m_video->IsLayerDone(m_caret.videoLayer);
    if (over) {
        SetStatus(STATUS_RUNNING);
        return true;
    }
    return false;
}

namespace {
// Parameters the trace never shows: passwords and keys.
bool IsSecretParameter(const CScriptBlock& block, std::string_view key) {
    // The caller passes the expanded block, so a "system" value written with "$" is recognised
    // too.
    if (block.name == "unison") return key == "pass";
    return block.name == "var" && key == "key" && block.Get("system").starts_with("hmac");
}
}  // namespace

void CVelmora::ExecuteBlock(const CScriptBlock& source, bool internal) {
    if (source.name.empty()) return;
    // Outer levels still hold references to their elements here, so m_runningBlocks must keep them
    // valid when it grows at the end, as std::deque does. Elements stay for reuse after their
    // level ends.
    if (m_runningDepth == m_runningBlocks.size()) m_runningBlocks.emplace_back();
    CScriptBlock& block = m_runningBlocks[m_runningDepth];
    // Handlers run tags of their own: each level has its copy.
    struct SLevel {
        size_t& depth;
        // The destructor gives the level back on each way out, early returns and exceptions
        // included.
        explicit SLevel(size_t& d) : depth(++d) {}
        ~SLevel() { --depth; }
        SLevel(const SLevel&) = delete;
        SLevel& operator=(const SLevel&) = delete;
    } level(m_runningDepth);
    // The source can be this very slot, and then there is nothing to copy.
    if (&block != &source) block = source;
    ExpandDollarParameters(m_variables, block);
    // Names and parameters that begin with '\v' stay out of the trace, as do internal calls.
    if (m_log.Enabled(3) && !internal && source.name[0] != '\v') {
        // Each parameter as written, with its value after "$" expansion.
        std::string traceText;
        for (const auto& [key, raw] : source.params) {
            if (key.empty() || key[0] == '\v' || IsSecretParameter(block, key)) continue;
            traceText += ' ';
            traceText += ToUtf8(key);
            traceText += "=\"";
            traceText += ToUtf8(raw);
            traceText += '"';
            if (!raw.empty() && raw[0] == '$') {
                traceText += '(';
                traceText += ToUtf8(block.Get(key));
                traceText += ')';
            }
        }
        // Without a positive line number there is no script place to name.
        if (block.line < 1)
            Log(3, "%s%s", ToUtf8(block.name).c_str(), traceText.c_str());
        else
            Log(3, "%s(%d): %s%s", ToUtf8(m_caret.script).c_str(), block.line, ToUtf8(block.name).c_str(),
                traceText.c_str());
    }
    if (!internal && block.line != -1 && m_lua->HasTagFilter()) {
        const CLua::SFilterResult filter = m_lua->FilterTag(block);
        // A filter that fails is logged and the tag still runs; a consumed tag stops here.
        if (filter.failed)
            Log(1, "[Lua] TagFilter %s: %s", ToUtf8(block.name).c_str(), m_lua->LastErrorForLog().c_str());
        else if (filter.consumed)
            return;
    }
    // No script can end the engine: a tag that runs out of memory is
    // skipped.
    try {
        // Registered tags come first, so a macro of the same name is not reached. Any other name
        // is tried as a macro.
        if (const TagHandler* handler = m_tags.Find(block.name)) {
            (*handler)(block, internal);
            return;
        }
        CallMacro(block);
    } catch (const std::bad_alloc&) {
        Log(1, "%s[%s] out of memory; the tag is skipped", Where(block).c_str(), ToUtf8(block.name).c_str());
    }
}

}  // namespace velmora
