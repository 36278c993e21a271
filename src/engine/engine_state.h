// The engine's state in groups. Each group starts as a game starts, so Init
// resets a group by assigning a fresh one.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/glyph_info.h"
#include "engine/read_blocks.h"
#include "save/tween_info_serializer.h"
#include "script/script_block.h"

namespace velmora {

// A layer shown while a mode is on, per message layer: whether one is set,
// and its name.
using ModeLayerMap = std::map<std::string, std::pair<bool, std::string>>;

// Auto mode and the two skips. The flags change only through the engine's
// SetAutoMode and its sisters, which fire the mode events.
struct SModes {
    bool autoModeAllowed = false;
    bool autoMode = false;
    bool skipAllowed = true;
    bool commandSkip = false;
    bool controlSkip = false;
};

// What `automode` and `skip` set.
struct SModeSettings {
    ModeLayerMap autoModeIndicators;
    bool stopByClick = true;
    bool stopEndsAutoMode = true;
    // Sound effects auto mode waits for.
    std::vector<std::string> syncSe;
    bool skipUnread = false;
};

// The right-click routine and the requests `exec` leaves for the next click
// wait.
struct SRightClick {
    bool request = false;
    bool hideRequest = false;
    bool backlogRequest = false;
    bool enabled = false;
    std::string file = "rclick.iet";
    bool active = false;
    // Calls made inside the routine, so that leaving it unwinds them.
    int depth = 0;
};

// Hiding the message windows, and the backlog.
struct SHideBacklog {
    bool hideEnabled = false;
    std::set<std::string> hideLayers;
    std::string backlogLayer = "backlog";
    bool backlogEnabled = false;
    std::set<std::string> backlogHideLayers;
    ModeLayerMap backlogLayers;
    // Whether `rp` writes pages by default, and whether pages keep their
    // font blocks.
    bool writePages = true;
    bool includeFont = false;
    // The root's child that holds the backlog (the scroll view); empty
    // while it is not bound.
    std::string boundName;
};

// Click-wait glyphs: settings per message layer, and the one shown now.
struct SGlyphs {
    std::map<std::string, CGlyphInfo> settings;
    std::string shown;
    bool shownHoming = false;
};

// The eleven engine-level event actions.
enum EEventSlot {
    EVENT_AUTOMODE_IN,
    EVENT_AUTOMODE_OUT,
    EVENT_COMMANDSKIP_IN,
    EVENT_COMMANDSKIP_OUT,
    EVENT_CONTROLSKIP_IN,
    EVENT_CONTROLSKIP_OUT,
    EVENT_HIDE_IN,
    EVENT_HIDE_OUT,
    EVENT_BACKLOG_IN,
    EVENT_BACKLOG_OUT,
    EVENT_DIRECTION_CHANGE,
    EVENT_SLOT_COUNT
};

// Event actions the scripts set: per pushed key and per engine event.
struct SEventActions {
    std::map<int, CScriptBlock> keyPush;
    std::array<CScriptBlock, EVENT_SLOT_COUNT> slots;
};

// Layer events of the frame and those waiting for a modal status to end.
struct SLayerEventState {
    std::deque<CScriptBlock> deferred;
    bool firstClickHandled = false;
    bool firstRolloverHandled = false;
};

// Scripts read so far, for skipping read text.
struct SAlreadyRead {
    CReadBlocks blocks;
    bool tracking = true;
    // The value of s.status.alreadyread.
    bool status = false;
};

// The full-window movie the executor waits for (status 7).
struct SVideoWait {
    // 0: nothing skips it; 1: decide or fast-forward; 2: role 1.
    int skipMode = 0;
};

// Screen direction, as the `direction` event sees it.
struct SDirection {
    int current = 0;
    int previous = 0;
};

}  // namespace velmora
