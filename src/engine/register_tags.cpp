// The tag table: every subsystem's tags, registered by its own function.
#include "engine/velmora.h"

namespace velmora {

void RegisterUnavailableTags(CVelmora& engine);
void RegisterEngineTags(CVelmora& engine);
void RegisterControlFlowTags(CVelmora& engine);
void RegisterEventTags(CVelmora& engine);
void RegisterSystemTags(CVelmora& engine);
void RegisterMessageTags(CVelmora& engine);
void RegisterScriptTags(CVelmora& engine);
void RegisterSaveTags(CVelmora& engine);

void CVelmora::RegisterTags() {
    // Placeholders first: a subsystem that is built in replaces them.
    RegisterUnavailableTags(*this);
    RegisterEngineTags(*this);
    RegisterControlFlowTags(*this);
    RegisterEventTags(*this);
    RegisterSystemTags(*this);
    RegisterMessageTags(*this);
    RegisterScriptTags(*this);
    RegisterSaveTags(*this);
}

}  // namespace velmora
