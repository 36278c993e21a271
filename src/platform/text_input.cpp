/*
 * Keeps one process-wide state: a bounded queue of text events, the clipboard handlers and the
 * text input switch. The posting functions append to the queue and TakeTextEvents empties it.
 * There is no lock here, so callers on several threads must do their own locking.
 */
#include "platform/text_input.h"

#include <utility>

namespace velmora::platform {

namespace {

// Typing faster than a frame can take it is not lost, but a stuck sender
// cannot grow the queue without end.
constexpr size_t kMaxPending = 4096;

struct STextState {
    std::vector<STextEvent> pending;
    std::string clipboard;
    std::function<std::string()> getClipboard;
    std::function<void(std::string_view)> setClipboard;
    std::function<void(bool)> textInputHandler;
    bool textInputActive = false;
};

STextState& State() {
    static STextState state;
    return state;
}

void Post(STextEvent event) {
    std::vector<STextEvent>& pending = State().pending;
    // When the queue is full the new event is dropped and the older ones stay.
    if (pending.size() < kMaxPending) pending.push_back(std::move(event));
}

}  // namespace

void PostText(std::string_view utf8) { Post(STextEvent{false, std::string(utf8), 0}); }

void PostComposition(std::string_view utf8, int cursor) { Post(STextEvent{true, std::string(utf8), cursor}); }

std::vector<STextEvent> TakeTextEvents() {
    std::vector<STextEvent> events;
    // The swap leaves an empty queue, so events posted while the caller walks the result wait for
    // the next call.
    events.swap(State().pending);
    return events;
}

void ClearTextEvents() { State().pending.clear(); }

void SetClipboardHandlers(std::function<std::string()> get, std::function<void(std::string_view)> set) {
    State().getClipboard = std::move(get);
    State().setClipboard = std::move(set);
}

std::string GetClipboardText() {
    STextState& state = State();
    // An empty handler falls back to the clipboard held here.
    return state.getClipboard ? state.getClipboard() : state.clipboard;
}

void SetClipboardText(std::string_view utf8) {
    STextState& state = State();
    if (state.setClipboard)
        state.setClipboard(utf8);
    else
        state.clipboard = utf8;
}

void SetTextInputHandler(std::function<void(bool)> handler) { State().textInputHandler = std::move(handler); }

void SetTextInputActive(bool active) {
    STextState& state = State();
    // Set before the call, so a handler that asks IsTextInputActive sees the new value.
    state.textInputActive = active;
    if (state.textInputHandler) state.textInputHandler(active);
}

bool IsTextInputActive() { return State().textInputActive; }

}  // namespace velmora::platform
