/*
 * Writes a tween definition to an archive and reads it back, each field under a numeric id. Save
 * and Load must pair the same id and field; a change in one needs the same change in the other.
 * The ids do not follow the struct's member order.
 */
#include "text/tween_info.h"

namespace velmora {

void CTweenInfoObject::Save(CArchive& archive) const {
    archive.Write(5, static_cast<int32_t>(info.property));
    archive.Write(8, info.entire);
    archive.Write(4, static_cast<int32_t>(info.ease));
    archive.Write(3, static_cast<int32_t>(info.diff));
    archive.Write(7, static_cast<int32_t>(info.time));
    archive.Write(6, static_cast<int32_t>(info.delay));
    archive.Write(9, info.randomDelay);
    archive.Write(2, static_cast<int32_t>(info.yoyo));
    archive.Write(1, info.out);
}

void CTweenInfoObject::Load(CArchive& archive) {
    archive.Read(5, info.property);
    archive.Read(8, info.entire);
    archive.Read(4, info.ease);
    archive.Read(3, info.diff);
    archive.Read(7, info.time);
    archive.Read(6, info.delay);
    archive.Read(9, info.randomDelay);
    archive.Read(2, info.yoyo);
    archive.Read(1, info.out);
}

}  // namespace velmora
