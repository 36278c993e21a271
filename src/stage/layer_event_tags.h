// The layer event tags: lyevent, and setonclick ... setondragout with their
// delon twins. The handlers they give image layers hand a copy of the tag
// block to the engine as the event action.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "graphics/display_object.h"
#include "script/tag_handler.h"
#include "stage/stage_host.h"

namespace velmora {

class CStage;

// An action set with a label but no file leads back into the script that
// set it: file becomes currentScript.
void LeadBackToScript(CScriptBlock& action, const std::string& currentScript);

// The event kind named by a type or tag suffix ("click" ... "dragout"), or
// -1.
int LayerEventKind(std::string_view type);

class CLayerEventTags {
public:
    CLayerEventTags(CStage& stage, IStageHost& host) : m_stage(stage), m_host(host) {}
    ~CLayerEventTags() { *m_alive = false; }
    CLayerEventTags(const CLayerEventTags&) = delete;
    CLayerEventTags& operator=(const CLayerEventTags&) = delete;

    // Hands lyevent and the twelve setting and deleting tags to the
    // registrar; the handlers refer to this object, which must outlive the
    // table.
    void Register(const TagRegistrar& registrar);

    void Lyevent(CScriptBlock& block, bool replay);
    // setonclick ... setondragout: the kind comes from the tag's name.
    void SetOn(CScriptBlock& block, bool replay);
    // delonclick ... delondragout.
    void DelOn(CScriptBlock& block, bool replay);

private:
    // A handler that delivers action as an event of kind; it does nothing
    // once this object is gone.
    LayerEventHandler MakeHandler(int kind, bool force, const CScriptBlock& action) const;

    CStage& m_stage;
    IStageHost& m_host;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velmora
