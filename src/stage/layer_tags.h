// The script tags that build and move the picture: image layers (lyc,
// lyprop, lydel/animedel, lydrag, lyedit), frame animations (anime), tweens (lytween, lytweendel,
// tweenset, /tweenset, scetween) and screen changes (flip, trans, takess,
// savess), with the stage fade that follows a reset.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "layer/tween/tween_queue_builder.h"
#include "layer/velmora_layer.h"
#include "script/tag_handler.h"
#include "stage/stage_host.h"

namespace velmora {

class CStage;

class CLayerTags {
public:
    CLayerTags(CStage& stage, IStageHost& host) : m_stage(stage), m_host(host) {}
    ~CLayerTags();
    CLayerTags(const CLayerTags&) = delete;
    CLayerTags& operator=(const CLayerTags&) = delete;

    // Hands every tag of this file to the registrar; the handlers refer to
    // this object, which must outlive the table.
    void Register(const TagRegistrar& registrar);

    void Lyc(CScriptBlock& block, bool replay);
    void Lyprop(CScriptBlock& block, bool replay);
    void Lydel(CScriptBlock& block, bool replay);
    void Lydrag(CScriptBlock& block, bool replay);
    void Lyedit(CScriptBlock& block, bool replay);
    void Anime(CScriptBlock& block, bool replay);

    void Lytween(CScriptBlock& block, bool replay);
    void Lytweendel(CScriptBlock& block, bool replay);
    void Tweenset(CScriptBlock& block, bool replay);
    void EndTweenset(CScriptBlock& block, bool replay);
    void Scetween(CScriptBlock& block, bool replay);

    void Flip(CScriptBlock& block, bool replay);
    void Trans(CScriptBlock& block, bool replay);
    void Takess(CScriptBlock& block, bool replay);
    void Savess(CScriptBlock& block, bool replay);

    // The stage fade after a reset: a one-second cross-fade whose end flips
    // the pages and then runs onFinished.
    void StartStageFade(std::function<void()> onFinished);
    // A click or fast-forward during a transition or the stage fade: it
    // ends at once (pages flipped, the finish action run).
    void FinishFade();
    // The identifier of the running transition tween (0: none).
    int FadeTween() const { return m_fadeTween; }
    // Deletes id and everything below it as lydel does; records erased
    // unless replaying.
    void DeleteLayer(const std::string& id, bool replay);

private:
    // A layer-tag target: a tree node, the root ("!") or a message layer
    // ("~" + name).
    struct STarget {
        std::shared_ptr<CVelmoraLayer> node;
        std::shared_ptr<IDisplayObject> messageLayer;
        std::string messageLayerName;
        explicit operator bool() const { return node || messageLayer; }
    };
    STarget Resolve(const std::string& id) const;
    void LogNotFound(const CScriptBlock& block, const char* key, const std::string& value) const;
    // The image named by the parameter key cannot be loaded.
    void LogFileProblem(const CScriptBlock& block, const char* key) const;
    // Fades the back page in over time ms through the stage's transition
    // layer; true when there is none and nothing started.
    bool CrossFade(int time, std::function<void()> onFinished);
    // Registers the fade tween of a transition; its end flips and resumes.
    void RunTransitionTween(std::function<void(int)> setter, int from, int to, int time,
                            std::function<void()> onFinished);
    // Makes an action that runs only while this object lives.
    std::function<void()> Guard(std::function<void()> action) const;

    CStage& m_stage;
    IStageHost& m_host;
    CTweenQueueBuilder m_builder;
    int m_fadeTween = 0;
    // Finish actions of tweens that outlive the tags do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velmora
