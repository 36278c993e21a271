// Game controllers as the game reads them: the buttons and axes of every
// pad plugged in, numbered and named as SDL's game controller API does,
// fed by the window's events or, in headless runs, by scripted input.
#pragma once

#include <string_view>

namespace velmora::platform {

enum EPadButton : int {
    PAD_A,
    PAD_B,
    PAD_X,
    PAD_Y,
    PAD_BACK,
    PAD_GUIDE,
    PAD_START,
    PAD_LEFTSTICK,
    PAD_RIGHTSTICK,
    PAD_LEFTSHOULDER,
    PAD_RIGHTSHOULDER,
    PAD_DPUP,
    PAD_DPDOWN,
    PAD_DPLEFT,
    PAD_DPRIGHT,
    PAD_BUTTON_COUNT
};

enum EPadAxis : int { PAD_LEFTX, PAD_LEFTY, PAD_RIGHTX, PAD_RIGHTY, PAD_TRIGGERLEFT, PAD_TRIGGERRIGHT, PAD_AXIS_COUNT };

// Stick axes run from -32768 to 32767; y grows downwards.
constexpr int kPadAxisMax = 32767;

// SDL's names ("a", "dpup", "leftshoulder" ...; "leftx", "righttrigger"
// ...) in any case, or -1 for a name that is none.
int PadButtonFromName(std::string_view name);
int PadAxisFromName(std::string_view name);

// pad: an identifier of the controller (SDL's instance id; 0 headless).
void SetPadButton(int pad, int button, bool down);
void SetPadAxis(int pad, int axis, int value);
// A pad unplugged: its buttons and axes count no more.
void RemovePad(int pad);
void ReleaseAllPads();

// Down on any pad.
bool IsPadButtonDown(int button);
// The strongest deflection among the pads (0 when none is plugged in).
int GetPadAxis(int axis);

}  // namespace velmora::platform
