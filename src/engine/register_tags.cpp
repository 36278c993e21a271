// The tag table: every subsystem's tags, registered by its own function.
#include "engine/register_tags.h"

#include "engine/velmora.h"

namespace velmora {

void CVelmora::RegisterTags() {
    RegisterEngineTags(*this);
    RegisterControlFlowTags(*this);
    RegisterEventTags(*this);
    RegisterSystemTags(*this);
    RegisterScriptTags(*this);
    RegisterSaveTags(*this);
    const TagRegistrar registrar = [this](const std::string& name, TagHandler handler) {
        m_tags.Register(name, std::move(handler));
    };
    m_stage->Attach(m_stageHost, registrar);
    m_sound->Attach(m_soundHost, registrar);
    m_messages->Attach(m_messageHost, registrar);
    m_lua->Attach(registrar);
    // Last: a placeholder never stands in for a real handler.
    RegisterUnavailableTags(*this);
}

}  // namespace velmora
