// The execution cursor: where the executor is, what it waits for, and the
// blocks queued to run before the next script block.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "file/archive.h"
#include "script/script_block.h"

namespace velmora {

// Executor status.
enum EStatus : int {
    STATUS_RUNNING = 0,
    STATUS_CLICK_WAIT = 1,
    STATUS_FADE = 2,
    STATUS_STOPPED = 3,
    STATUS_WAITING = 4,
    STATUS_HIDDEN = 5,
    STATUS_BACKLOG = 6,
    STATUS_VIDEO = 7,
    STATUS_HTTP = 8,
    STATUS_DIALOG = 9,
    STATUS_LUA = 10,
    STATUS_LOADING = 11,
    STATUS_ENDED = 12,
};

// A timed wait ends at when; 0 means "no timed wait", so a deadline that
// lands on 0 moves by 1 ms.
inline uint32_t WaitDeadline(uint32_t when) { return when == 0 ? 1 : when; }

class CCaret : public ISerializable {
public:
    std::string script;
    int position = 0;
    uint32_t waitUntil = 0;
    bool waitForReveal = false;
    bool waitForClear = false;
    bool waitForSound = false;
    int soundHandle = 0;
    bool waitForVideo = false;
    std::string videoLayer;
    std::deque<CScriptBlock> pendingBlocks;
    bool clickWaitByWait = false;
    CScriptBlock block;
    int status = STATUS_RUNNING;
    int previousStatus = STATUS_RUNNING;

    void ClearWaits() {
        waitUntil = 0;
        waitForReveal = waitForClear = waitForSound = waitForVideo = false;
    }

    // Whether a save can have written this cursor: a status a save keeps
    // (running, click wait, stopped, waiting) and queued blocks that
    // actions may hold.
    bool CanHaveBeenSaved() const;

    // Ids 1 status, 2 previous status, 3 script, 4 position, 6 pending
    // blocks, 7 click wait by wait, 8 block; id 5 (wait until) is only read.
    void Save(CArchive& archive) const override;
    void Load(CArchive& archive) override;

private:
    // The fields saved as they are (the statuses depend on the waits).
    template <class Self, class Fields>
    static void VisitFields(Self& self, Fields& field);
};

}  // namespace velmora
