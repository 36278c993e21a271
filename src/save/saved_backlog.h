// The backlog of a saved game (field 31). The backlog keeps what is sound of
// its own object; the tags its pages hold are those the text records may
// hold, as a stored page is a page of text records.
#pragma once

#include "file/archive.h"
#include "text/backlog.h"

namespace velmora {

// True when the file is corrupt: the object does not fit the file, or a
// page holds a tag no text record holds. A missing id leaves it untouched.
bool ReadSavedBacklog(CArchive& archive, int id, CBackLog& backlog);

}  // namespace velmora
