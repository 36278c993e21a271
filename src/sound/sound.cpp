/*
 * Works purely on the text of the name and does not check that the chained file exists.
 */
#include "sound/sound.h"

namespace velmora {

std::string ChainedSoundName(const std::string& name) {
    const size_t slash = name.find_last_of("\\/");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    // A dot in a directory, as in "v1.0\bgm_a", starts no extension.
    if (dot == std::string::npos || dot < start) dot = name.size();
    if (dot - start < 2 || name.compare(dot - 2, 2, "_a") != 0) return {};
    std::string chained = name;
    chained[dot - 1] = 'b';
    return chained;
}

}  // namespace velmora
