#include "save/saved_backlog.h"

#include "save/saved_object.h"
#include "save/saved_tags.h"

namespace velmora {

bool ReadSavedBacklog(CArchive& archive, int id, CBackLog& backlog) {
    // Read as bytes first: a backlog that breaks off inside keeps its sound
    // pages without failing the archive around it.
    CSavedObject object;
    if (archive.ReadObject(id, object)) return true;
    if (object.Bytes().empty()) return false;
    CArchive nested(object.Bytes());
    if (nested.Failed()) return false;
    backlog.Load(nested);
    for (int i = 0; i < backlog.GetPageCount(); ++i)
        for (const CScriptBlock& block : *backlog.GetPageBlocks(i))
            if (!IsSavedBlockAllowed(ESavedBlockKind::TEXT, block)) return true;
    return false;
}

}  // namespace velmora
