// Text typed through the input method and the clipboard. The window (or a
// headless run's scripted input) posts what the input method delivers; the
// widget that has the keyboard takes it once per frame.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

struct STextEvent {
    // false: text committed; true: the composition in progress (empty when
    // it ends), with the cursor in characters from its start.
    bool composition = false;
    std::string utf8;
    int cursor = 0;
};

void PostText(std::string_view utf8);
void PostComposition(std::string_view utf8, int cursor);
// The events posted since the last call, oldest first.
std::vector<STextEvent> TakeTextEvents();
// Drops what is pending (a widget opens and must not see older typing).
void ClearTextEvents();

// The system clipboard as UTF-8 once the window installs its handlers;
// before that (headless runs) a clipboard of this process.
void SetClipboardHandlers(std::function<std::string()> get, std::function<void(std::string_view)> set);
std::string GetClipboardText();
void SetClipboardText(std::string_view utf8);

// Whether the input method should deliver text: the window turns the
// system's text input on and off through the handler it installs.
void SetTextInputHandler(std::function<void(bool)> handler);
void SetTextInputActive(bool active);
bool IsTextInputActive();

}  // namespace velmora::platform
