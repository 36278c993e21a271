// What the widget tags need of the engine beyond the stage's host.
#pragma once

#include <cstdint>

#include "script/velmora_variables.h"

namespace velmora {

class IWidgetHost {
public:
    virtual ~IWidgetHost() = default;
    virtual CVelmoraVariables& Variables() = 0;
    // The executor waits for typed input (status 4) or for the dialog
    // (status 9) until Resume.
    virtual void WaitForInput() = 0;
    virtual void WaitForDialog() = 0;
    virtual void Resume() = 0;
    // The engine's clock (ms) and the script's text encoding.
    virtual uint32_t Now() const = 0;
    virtual int Encoding() const = 0;
};

}  // namespace velmora
