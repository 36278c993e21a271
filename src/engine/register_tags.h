// Each group of engine-level tags registers itself into the tag table; the
// stage registers its own tags (layers, tweens, transitions).
#pragma once

#include <span>
#include <string_view>

namespace velmora {

class CVelmora;

void RegisterEngineTags(CVelmora& engine);
void RegisterControlFlowTags(CVelmora& engine);
void RegisterEventTags(CVelmora& engine);
void RegisterSystemTags(CVelmora& engine);
void RegisterScriptTags(CVelmora& engine);
// `save` and `load`, and the save data joined to start-up, status changes
// and exit.
void RegisterSaveTags(CVelmora& engine);
// `backlog`, `backloglayer`, `writebacklog`, and the backlog hooks.
void RegisterBacklogTags(CVelmora& engine);

// Every tag name the engine registers (placeholders included).
std::span<const std::string_view> TagNames();

// Tags of subsystems not in this build: they log that they are unavailable
// and do nothing, so scripts run through.
std::span<const std::string_view> UnavailableTagNames();
void RegisterUnavailableTags(CVelmora& engine);

}  // namespace velmora
