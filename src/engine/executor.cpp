// The executor: runs blocks until one waits, and polls the wait conditions
// of every status.
#include <algorithm>

#include "base/log.h"
#include "engine/velmora.h"
#include "platform/key_state.h"

namespace velmora {

bool CVelmora::RoleTriggered(int role) { return key_config_.IsTriggered(role); }

bool CVelmora::DecideTriggered() {
    bool pressed = RoleTriggered(0);
    return pressed || auto_click_;
}

void CVelmora::RunAlreadyReadStep(const CLoadedScript& script, int position) {
    if (!already_read_tracking_) return;
    if (script.blocks[static_cast<size_t>(position)].name == "alreadyread") return;
    std::set<int>& read = already_read_[caret_.script];
    if (read.insert(position).second) {
        if (!skip_unread_) SetCommandSkip(false, false);
        if (already_read_status_) {
            already_read_status_ = false;
            variables_.SetInt("s.status.alreadyread", 0);
        }
    } else if (!already_read_status_) {
        already_read_status_ = true;
        variables_.SetInt("s.status.alreadyread", 1);
    }
}

void CVelmora::RunExecutor() {
    int budget = kMaxBlocksPerFrame;
    for (;;) {
        switch (caret_.status) {
        case STATUS_RUNNING: {
            if (--budget < 0) return;
            if (!caret_.pendingBlocks.empty()) {
                CScriptBlock block = std::move(caret_.pendingBlocks.front());
                caret_.pendingBlocks.pop_front();
                ExecuteBlock(block, false);
            } else {
                auto it = caret_.script.empty() ? scripts_.end() : scripts_.find(caret_.script);
                if (it == scripts_.end() || caret_.position < 0 ||
                    static_cast<size_t>(caret_.position) >= it->second.blocks.size()) {
                    if (Return()) {
                        SetStatus(STATUS_ENDED);
                        return;
                    }
                    continue;
                }
                RunAlreadyReadStep(it->second, caret_.position);
                // The list stays put while the block runs: scripts are only
                // unloaded by a reload, never from inside a tag.
                const CScriptBlock& block = it->second.blocks[static_cast<size_t>(caret_.position)];
                ++caret_.position;
                ExecuteBlock(block, false);
            }
            if (caret_.status == STATUS_ENDED) return;
            if (caret_.status != STATUS_RUNNING) return;
            continue;
        }
        case STATUS_CLICK_WAIT:
        case STATUS_STOPPED:
        case STATUS_WAITING:
            if (!RunWaitStatus()) return;
            continue;
        case STATUS_FADE:
            if (DecideTriggered() || IsFastForward()) {
                stage_->FinishFade();
                if (now_ < fade_end_) variables_.SetInt("s.clickskip", 1);
            }
            return;
        case STATUS_HIDDEN:
            if (RoleTriggered(4)) LeaveHide();
            return;
        case STATUS_BACKLOG: {
            bool past = hooks_.scrollBacklog && hooks_.scrollBacklog(RoleTriggered(7), RoleTriggered(8));
            if (RoleTriggered(6) || past) LeaveBacklog();
            return;
        }
        case STATUS_VIDEO:
            if (hooks_.isVideoEnded && hooks_.isVideoEnded()) {
                Resume();
                return;
            }
            if ((video_skip_mode_ == 1 && (DecideTriggered() || IsFastForward())) ||
                (video_skip_mode_ == 2 && RoleTriggered(1))) {
                if (hooks_.stopVideo) hooks_.stopVideo();
                Resume();
                variables_.SetInt("s.clickskip", 1);
            }
            return;
        case STATUS_HTTP:
            if (!hooks_.isHttpDone || hooks_.isHttpDone()) Resume();
            return;
        default:
            return;
        }
    }
}

// Returns true to continue the executor loop, false to end the frame.
bool CVelmora::RunWaitStatus() {
    int status = caret_.status;
    if (status == STATUS_CLICK_WAIT || status == STATUS_STOPPED) {
        // 1. Key-push actions (a successful one ends the frame).
        for (auto& [key, action] : key_push_actions_) {
            if (CInput::Instance().IsPressed(key)) {
                CScriptBlock copy = action;
                if (!RunEventAction(copy)) return false;
            }
        }
        // 2. Screen direction.
        if (direction_ != previous_direction_) {
            variables_.SetInt("s.status.screendirection", direction_);
            variables_.SetInt("s.status.screendirectionprevious", previous_direction_);
            previous_direction_ = direction_;
            if (!RunEventAction(event_actions_[EVENT_DIRECTION_CHANGE])) return true;
        }
        // 3. Right-click routine.
        if (rclick_active_ && (rclick_request_ || RoleTriggered(2))) {
            rclick_request_ = false;
            while (rclick_active_) {
                if (Return()) break;
            }
            std::string file = rclick_file_;
            const std::string leave = "leave";
            if (Jump(file, leave))
                Log(1, "%s 指定された場所は見つかりません。", DescribePlace(CScriptBlock{}, "jump", file, &leave).c_str());
            return true;
        }
        if (rclick_enabled_ && !rclick_active_ && (rclick_request_ || RoleTriggered(1))) {
            rclick_request_ = false;
            std::string file = rclick_file_;
            std::string loaded = file;
            bool inRoutine = !LoadScript(loaded) && loaded == caret_.script;
            if (!inRoutine) {
                if (Call(file, "")) {
                    Log(1, "%s 指定された場所は見つかりません。", DescribePlace(CScriptBlock{}, "call", file, nullptr).c_str());
                } else {
                    rclick_active_ = true;
                    rclick_depth_ = 0;
                }
            }
            return true;
        }
        // 4. Hide.
        if (!rclick_active_ && ((hide_enabled_ && RoleTriggered(3)) || hide_request_)) {
            hide_request_ = false;
            EnterHide();
            return false;
        }
        // 5. Backlog.
        if (!rclick_active_ && ((backlog_enabled_ && RoleTriggered(5)) || backlog_request_)) {
            backlog_request_ = false;
            EnterBacklog();
            return false;
        }
        // 6. Mode keys.
        if (RoleTriggered(9)) {
            SetAutoMode(true, false);
            return false;
        }
        if (RoleTriggered(12)) {
            SetCommandSkip(true, false);
            return false;
        }
        // 7. Reload.
        if (log_.GetMode() != 0 && CInput::Instance().IsPressed(platform::VK_F5) && hooks_.reloadScripts)
            hooks_.reloadScripts();
    }
    IMessageLayer* layer = stage_->CurrentMessageLayer();
    if (status == STATUS_CLICK_WAIT) {
        if (DecideTriggered() || IsFastForward()) {
            if (!layer || layer->IsShowDone()) {
                SetStatus(STATUS_RUNNING);
                return true;
            }
            layer->FinishShow();
            variables_.SetInt("s.clickskip", 1);
        }
        if (!layer || layer->IsShowDone()) {
            ShowGlyph();
            if (caret_.waitUntil == 0 && auto_mode_)
                caret_.waitUntil = now_ + static_cast<uint32_t>(variables_.GetInt("s.automodewait"));
        }
    }
    if (caret_.waitUntil != 0 && static_cast<int32_t>(now_ - caret_.waitUntil) > 0) {
        bool soundsPlaying = false;
        if (auto_mode_ && hooks_.isSoundEffectPlaying)
            soundsPlaying = std::any_of(sync_se_.begin(), sync_se_.end(),
                                        [this](const std::string& n) { return hooks_.isSoundEffectPlaying(n); });
        if (!soundsPlaying) {
            SetStatus(STATUS_RUNNING);
            return true;
        }
    }
    bool over = false;
    if (caret_.waitForReveal)
        over = !layer || layer->IsShowDone();
    else if (caret_.waitForClear)
        over = !layer || layer->IsClearDone();
    else if (caret_.waitForSound)
        over = !hooks_.isSoundPlaying || !hooks_.isSoundPlaying(caret_.soundHandle);
    else if (caret_.waitForVideo)
        over = !hooks_.isVideoLayerDone || hooks_.isVideoLayerDone(caret_.videoLayer);
    if (over) {
        SetStatus(STATUS_RUNNING);
        return true;
    }
    return false;
}

void CVelmora::ExecuteBlock(const CScriptBlock& source, bool internal) {
    if (source.name.empty()) return;
    CScriptBlock block = source;
    ExpandDollarParameters(variables_, block);
    if (log_.Enabled(3) && !internal && source.name[0] != '\v') {
        // Each parameter as written, with its value after "$" expansion.
        std::string traceText;
        for (const auto& [key, raw] : source.params) {
            if (key.empty() || key[0] == '\v') continue;
            traceText += " " + ToUtf8(key) + "=\"" + ToUtf8(raw) + "\"";
            if (!raw.empty() && raw[0] == '$') traceText += "(" + ToUtf8(block.params.at(key)) + ")";
        }
        if (block.line < 1)
            Log(3, "%s%s", ToUtf8(block.name).c_str(), traceText.c_str());
        else
            Log(3, "%s(%d): %s%s", ToUtf8(caret_.script).c_str(), block.line, ToUtf8(block.name).c_str(),
                traceText.c_str());
    }
    if (!internal && block.line != -1 && hooks_.tagFilter) {
        std::string error;
        bool consumed = hooks_.tagFilter(block, error);
        if (!error.empty())
            Log(1, "[Lua] TagFilter %s: %s", ToUtf8(block.name).c_str(), error.c_str());
        else if (consumed)
            return;
    }
    if (const TagHandler* handler = tags_.Find(block.name)) {
        (*handler)(block, internal);
        return;
    }
    CallMacro(block);
}

}  // namespace velmora
