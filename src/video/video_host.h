// What the video tags need of the engine beyond the stage's host.
#pragma once

namespace velmora {

class IVideoHost {
public:
    virtual ~IVideoHost() = default;
    // The executor waits (status 7) while a full-window movie is open.
    // skipMode 0: nothing skips it; 1: decide or fast-forward; 2: role 1.
    virtual void WaitForMovie(int skipMode) = 0;
};

}  // namespace velmora
