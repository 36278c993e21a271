// The tag table: every subsystem's tags, registered by its own function.
#include "engine/register_tags.h"

#include "engine/velmora.h"
#include "stage/stage.h"

namespace velmora {

void CVelmora::RegisterTags() {
    RegisterEngineTags(*this);
    RegisterControlFlowTags(*this);
    RegisterEventTags(*this);
    RegisterSystemTags(*this);
    RegisterScriptTags(*this);
    RegisterSaveTags(*this);
    RegisterBacklogTags(*this);
    const TagRegistrar registrar = [this](const std::string& name, TagHandler handler) {
        m_tags.Register(name, std::move(handler));
    };
    m_stage->Attach(m_stageHost, registrar);
    m_sound->Attach(m_soundHost, registrar);
    m_messages->Attach(m_messageHost, registrar);
    m_lua->Attach(registrar);
    m_http.Attach(m_httpHost, registrar);
    m_hooks.isHttpDone = [this] { return m_http.Update(); };
    m_debug->Attach(registrar);
    m_hooks.sendDebugLog = [this](const std::string& text) { m_debug->SendLog(text); };
    m_hooks.pollDebug = [this] { m_debug->Poll(); };
    m_hooks.reloadScripts = [this] { m_debug->Reload(); };
    // Movies need the full stage: its renderer, layer tree and files.
    if (auto* stage = dynamic_cast<CStage*>(m_stage.get())) {
        m_video = std::make_unique<CVideoTags>(*stage, m_stageHost, m_videoHost);
        m_video->Register(registrar);
        // Movie sound tracks go to the mixer of the sound tags.
        if (IMoviePlayer* player = stage->GetMoviePlayer()) player->SetMixer(&m_sound->Mixer());
        m_widgets = std::make_unique<CWidgetTags>(*stage, m_stageHost, m_widgetHost);
        m_widgets->Register(registrar);
    }
    // Last: a placeholder never stands in for a real handler.
    RegisterUnavailableTags(*this);
}

}  // namespace velmora
