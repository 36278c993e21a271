// The script tags that build and move the picture: image layers (lyc,
// lyprop, lydel/animedel, lydrag, lyedit), tweens (lytween, lytweendel,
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
#include "script/script_block.h"
#include "text/tween_info.h"

namespace velmora {

class CStage;

// What the tags need of the engine and of the save data.
class ILayerTagHost {
public:
    virtual ~ILayerTagHost() = default;

    // "script(line): " for messages about a block.
    virtual std::string Where(const CScriptBlock& block) const = 0;
    // Script text as UTF-8 for the log.
    virtual std::string ToUtf8(std::string_view text) const = 0;
    virtual bool IsDebugMode() const = 0;
    virtual bool IsFastForward() const = 0;
    // The save directory thumbnails are written under ("" = current).
    virtual std::string SaveDirectory() const = 0;

    // The layer tag record kept by the save data, by layer id.
    virtual void ReplaceRecord(const std::string& id, const CScriptBlock& block) = 0;
    virtual void AppendRecord(const std::string& id, const CScriptBlock& block) = 0;
    virtual void EraseRecord(const std::string& id) = 0;
    // Erases every block of that tag name from the record of id.
    virtual void RemoveRecords(const std::string& id, const std::string& tag) = 0;

    // Text tween definitions of the current message layer (in, out, show,
    // hide) or of the backlog (backlog_down_in ... backlog_up_out).
    virtual std::list<CTweenInfo>* SceneTweens(const std::string& type) = 0;

    // The executor waits (status 4) until EndTweenWait (status 0).
    virtual void WaitForTween() = 0;
    virtual void EndTweenWait() = 0;
    // The executor goes on in the next frame.
    virtual void WaitOneFrame() = 0;
    // The executor waits for a transition: skippable by a click or by
    // fast-forward (status 2), or not (status 4).
    virtual void WaitForTransition(bool skippable) = 0;
    // The transition (or stage fade) has ended: the executor resumes.
    virtual void ResumeAfterTransition() = 0;
    // Runs an event action (file, label, call, handler) as a layer event.
    virtual void RunEventAction(const CScriptBlock& action) = 0;
};

class CLayerTags {
public:
    using Handler = std::function<void(CScriptBlock& block, bool replay)>;
    using Registrar = std::function<void(const std::string& name, Handler handler)>;

    CLayerTags(CStage& stage, ILayerTagHost& host) : m_stage(stage), m_host(host) {}
    ~CLayerTags();
    CLayerTags(const CLayerTags&) = delete;
    CLayerTags& operator=(const CLayerTags&) = delete;

    // Hands every tag of this file to the registrar; the handlers refer to
    // this object, which must outlive the table.
    void Register(const Registrar& registrar);

    void Lyc(CScriptBlock& block, bool replay);
    void Lyprop(CScriptBlock& block, bool replay);
    void Lydel(CScriptBlock& block, bool replay);
    void Lydrag(CScriptBlock& block, bool replay);
    void Lyedit(CScriptBlock& block, bool replay);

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
    // Deletes id and everything below it; records erased unless replaying.
    void DeleteLayer(const std::string& id, bool replay);
    // Fades the back page in over time ms through the stage's transition
    // layer; true when there is none and nothing started.
    bool CrossFade(int time, std::function<void()> onFinished);
    // Registers the fade tween of a transition; its end flips and resumes.
    void RunTransitionTween(std::function<void(int)> setter, int from, int to, int time,
                            std::function<void()> onFinished);
    // Makes an action that runs only while this object lives.
    std::function<void()> Guard(std::function<void()> action) const;

    CStage& m_stage;
    ILayerTagHost& m_host;
    CTweenQueueBuilder m_builder;
    int m_fadeTween = 0;
    // Finish actions of tweens that outlive the tags do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velmora
