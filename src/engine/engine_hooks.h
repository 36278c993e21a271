// Services of subsystems that the engine calls at fixed points of its frame
// and of its tags. Each subsystem fills its own hooks when it is built in;
// an empty hook means "not available" and the engine carries on without it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "script/script_block.h"

namespace velmora {

struct CEngineHooks {
    // --- save data ---
    // Loads saveg.dat and system.dat (Init).
    std::function<void()> loadPersistent;
    // Writes system.dat (final: the game is ending).
    std::function<void(bool final)> writeSystemData;
    // Writes autosave.dat; withBacklog when the backlog is included.
    std::function<void(bool withBacklog)> writeAutosave;

    // --- HTTP ---
    std::function<bool()> isHttpDone;

    // --- backlog ---
    // True when the backlog refuses to open on that layer.
    std::function<bool(const std::string& layer)> openBacklog;
    // Scrolls with roles 7/8; true when it went past the newest page.
    std::function<bool(bool back, bool forward)> scrollBacklog;
    std::function<void()> closeBacklog;

    // --- debugging ---
    std::function<void(const std::string& text)> sendDebugLog;
    std::function<void()> pollDebug;
    std::function<void()> reloadScripts;
    // An OK message box (UTF-8 title and text); empty when there is no window.
    std::function<void(std::string_view title, std::string_view text)> showMessage;
};

}  // namespace velmora
