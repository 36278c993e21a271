#include "engine/caret.h"

namespace velmora {

template <class Self, class Fields>
void CCaret::VisitFields(Self& self, Fields& field) {
    field(3, self.script);
    field(4, self.position);
    field(6, self.pendingBlocks);
    field(7, self.clickWaitByWait);
    field(8, self.block);
}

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
    CFieldSaver saver(archive);
    VisitFields(*this, saver);
}

void CCaret::Load(CArchive& archive) {
    archive.Read(1, status);
    archive.Read(2, previousStatus);
    // Never written, but read: an old file may carry a timed wait.
    int32_t until = static_cast<int32_t>(waitUntil);
    if (!archive.Read(5, until)) waitUntil = static_cast<uint32_t>(until);
    CFieldLoader loader(archive);
    VisitFields(*this, loader);
}

}  // namespace velmora
