// The commands of velmora-mja. Each returns the process exit status and
// writes its messages to stderr.
#pragma once

#include <string>
#include <vector>

namespace velmora::mja {

struct SCreateOptions {
    unsigned framesPerSecond = 0;
    bool alpha = false;
    // JPEG quality of pictures that are encoded (JPEG input is kept as it is).
    int quality = 90;
};

int Create(const std::string& out, const std::vector<std::string>& frames, const SCreateOptions& options);
int Info(const std::string& file);

}  // namespace velmora::mja
