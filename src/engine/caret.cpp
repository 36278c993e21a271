#include "engine/caret.h"

namespace velmora {

void CCaret::Save(CArchive& archive) const {
    int32_t saved = status;
    int32_t savedPrevious = previousStatus;
    if (waitUntil != 0 || waitForReveal || waitForClear) {
        // A timed or reveal wait restarts as running after a load.
        saved = 0;
        savedPrevious = status;
    } else if (status == STATUS_FADE || (status >= STATUS_HIDDEN && status <= STATUS_LUA)) {
        // Modal states do not survive a reload.
        saved = savedPrevious = previousStatus;
    }
    archive.Write(1, saved);
    archive.Write(2, savedPrevious);
    archive.Write(3, script);
    archive.Write(4, static_cast<int32_t>(position));
    archive.Write(6, pendingBlocks);
    archive.Write(7, clickWaitByWait);
    archive.Write(8, block);
}

void CCaret::Load(CArchive& archive) {
    int32_t value = status;
    if (!archive.Read(1, value)) status = value;
    value = previousStatus;
    if (!archive.Read(2, value)) previousStatus = value;
    archive.Read(3, script);
    value = position;
    if (!archive.Read(4, value)) position = value;
    value = static_cast<int32_t>(waitUntil);
    if (!archive.Read(5, value)) waitUntil = static_cast<uint32_t>(value);
    archive.Read(6, pendingBlocks);
    archive.Read(7, clickWaitByWait);
    archive.ReadObject(8, block);
}

}  // namespace velmora
