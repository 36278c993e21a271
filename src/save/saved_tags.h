// Which tags a saved game may hold. A saved game is data: a load runs only
// the tags that could have written each kind of record, and a file holding
// any other tag is refused as corrupt before the running game is touched.
#pragma once

#include <string_view>

#include "script/script_block.h"

namespace velmora {

enum class ESavedBlockKind {
    MESSAGE_LAYER,  // message layer records
    TEXT,           // text records of a message layer
    BY_ID,          // records by id: layers and what was done to them
    SOUND,          // sound records
    MUSIC,          // the music block
    ACTION,         // event actions and queued blocks, run when they come
};

// Whether a block of that kind can have been saved. A "handler" parameter
// (the tag an event or a finished tween runs) is held to the action rule.
bool IsSavedBlockAllowed(ESavedBlockKind kind, const CScriptBlock& block);

}  // namespace velmora
