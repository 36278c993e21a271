/*
 * Keeps the last reported buttons and axes of each controller in one table and answers queries
 * over all of them together. The setters check the index and write into the pad's entry, which is
 * created on first use; the getters merge the entries, so they take no pad number. The name
 * lookups stand apart and only turn a name into the index that setters and getters expect. The
 * table has no lock, so all calls must come from one thread.
 */
#include "platform/gamepad_state.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

namespace velmora::platform {

namespace {

// The position found is the result, so the order must follow EPadButton. Entries must be lower
// case, because IndexOf lowers only the name it is given.
constexpr std::array<std::string_view, PAD_BUTTON_COUNT> kButtonNames = {"a",
                                                                         "b",
                                                                         "x",
                                                                         "y",
                                                                         "back",
                                                                         "guide",
                                                                         "start",
                                                                         "leftstick",
                                                                         "rightstick",
                                                                         "leftshoulder",
                                                                         "rightshoulder",
                                                                         "dpup",
                                                                         "dpdown",
                                                                         "dpleft",
                                                                         "dpright"};
// Same order as EPadAxis: "lefttrigger" stands at 4, the value of PAD_TRIGGERLEFT.
constexpr std::array<std::string_view, PAD_AXIS_COUNT> kAxisNames = {"leftx",  "lefty",       "rightx",
                                                                     "righty", "lefttrigger", "righttrigger"};

struct SPad {
    std::array<bool, PAD_BUTTON_COUNT> buttons{};
    std::array<int, PAD_AXIS_COUNT> axes{};
};

std::map<int, SPad> g_pads;

// Without regard to case, as SDL compares them.
template <size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The four-iterator form of std::equal compares lengths too, so "dp" does not match "dpup".
    for (size_t i = 0; i < N; ++i)
        if (std::equal(names[i].begin(), names[i].end(), name.begin(), name.end(),
                       [&](char a, char b) { return a == lower(b); }))
            return int(i);
    return -1;
}

}  // namespace

int PadButtonFromName(std::string_view name) { return IndexOf(kButtonNames, name); }
int PadAxisFromName(std::string_view name) { return IndexOf(kAxisNames, name); }

void SetPadButton(int pad, int button, bool down) {
    if (button >= 0 && button < PAD_BUTTON_COUNT) g_pads[pad].buttons[size_t(button)] = down;
}

void SetPadAxis(int pad, int axis, int value) {
    if (axis < 0 || axis >= PAD_AXIS_COUNT) return;
    // -32768 is raised to -32767, so full deflection has the same magnitude both ways when
    // GetPadAxis compares pads.
    if (value < -kPadAxisMax) value = -kPadAxisMax;
    if (value > kPadAxisMax) value = kPadAxisMax;
    g_pads[pad].axes[size_t(axis)] = value;
}

void RemovePad(int pad) { g_pads.erase(pad); }
void ReleaseAllPads() {
    // The entries stay, unlike in RemovePad; only their state returns to all up and centred.
    for (auto& [id, pad] : g_pads) pad = SPad{};
}

bool IsPadButtonDown(int button) {
    if (button < 0 || button >= PAD_BUTTON_COUNT) return false;
    for (const auto& [id, pad] : g_pads)
        if (pad.buttons[size_t(button)]) return true;
    return false;
}

int GetPadAxis(int axis) {
    if (axis < 0 || axis >= PAD_AXIS_COUNT) return 0;
    int strongest = 0;
    for (const auto& [id, pad] : g_pads) {
        const int value = pad.axes[size_t(axis)];
        // The sign survives: 12000 and -20000 give -20000. On a tie the lowest pad number wins, as
        // the map is walked in order.
        if (std::abs(value) > std::abs(strongest)) strongest = value;
    }
    return strongest;
}

}  // namespace velmora::platform
