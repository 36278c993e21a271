#include "engine/caret.h"

#include <algorithm>

#include "save/saved_tags.h"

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

bool CCaret::CanHaveBeenSaved() const {
    // Save turns the modal statuses into the one they return to.
    const bool kept =
        status == STATUS_RUNNING || status == STATUS_CLICK_WAIT || status == STATUS_STOPPED || status == STATUS_WAITING;
    const bool known = previousStatus >= STATUS_RUNNING && previousStatus <= STATUS_ENDED;
    return kept && known && std::all_of(pendingBlocks.begin(), pendingBlocks.end(), [](const CScriptBlock& queued) {
               return IsSavedBlockAllowed(ESavedBlockKind::ACTION, queued);
           });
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
