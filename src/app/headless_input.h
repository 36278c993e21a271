// Scripted input for headless runs: one event per line,
//   FRAME down KEY | FRAME up KEY | FRAME move X Y | FRAME wheel up|down
// where FRAME counts frames from 0 and KEY is a virtual-key code. Empty
// lines and lines beginning with "#" are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct SInputEvent {
    enum Kind { DOWN, UP, MOVE, WHEEL };
    int64_t frame = 0;
    Kind kind = DOWN;
    int key = 0;
    int x = 0, y = 0;
    bool up = false;
};

// True on failure; error then names the line and what is wrong.
[[nodiscard]] bool ParseHeadlessInput(std::string_view text, std::vector<SInputEvent>& events, std::string& error);

}  // namespace velmora
