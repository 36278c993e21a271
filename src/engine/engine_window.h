// What the engine asks of the main window.
#pragma once

#include <string_view>

namespace velmora {

class IEngineWindow {
public:
    virtual ~IEngineWindow() = default;
    virtual void SetCaption(std::string_view utf8) = 0;
    virtual void ToggleFullscreen() = 0;
    virtual bool IsFullscreen() const = 0;
};

}  // namespace velmora
