// Known folders for save directories, numbered as games configure them
// (SAVEPATH_CSIDL), mapped onto the XDG directories.
#pragma once

#include <string>

namespace velmora::platform {

// 0x1A, 0x1C, 0x23: $XDG_DATA_HOME (default ~/.local/share); 0x05: the XDG
// documents directory; 0x00, 0x10: the desktop directory; others: empty.
std::string KnownFolderPath(int csidl);

}  // namespace velmora::platform
