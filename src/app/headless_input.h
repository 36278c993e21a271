// Scripted input for headless runs: one event per line,
//   FRAME down KEY | FRAME up KEY | FRAME move X Y | FRAME wheel up|down
//   FRAME pad BUTTON down|up | FRAME pad AXIS VALUE | FRAME focus in|out
//   FRAME text STRING | FRAME compose STRING CURSOR
// where FRAME counts frames from 0, KEY is a virtual-key code, BUTTON and
// AXIS are SDL's game controller names ("a", "dpup" ...; "leftx" ...) and
// VALUE runs from -32768 to 32767. "focus out" takes the focus from the
// game window until "focus in". STRING is UTF-8 typed through the input
// method: everything after the one space behind the word (for compose, up
// to the cursor, a character index, at the end of the line). Empty lines and lines beginning with "#"
// are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct SInputEvent {
    enum Kind { DOWN, UP, MOVE, WHEEL, PAD_DOWN, PAD_UP, PAD_AXIS, FOCUS, TEXT, COMPOSE };
    int64_t frame = 0;
    Kind kind = DOWN;
    // The key code, pad button or pad axis.
    int key = 0;
    int x = 0, y = 0;
    // Wheel up; focus in.
    bool up = false;
    // A pad axis's value; a composition's cursor.
    int value = 0;
    // Typed or composed text.
    std::string text;
};

// True on failure; error then names the line and what is wrong.
[[nodiscard]] bool ParseHeadlessInput(std::string_view text, std::vector<SInputEvent>& events, std::string& error);

}  // namespace velmora
