// The script-addressable node of the layer tree: dotted paths, the property
// set of the layer tags, tween and event hooks, and surface hand-back.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "graphics/surface_manager.h"
#include "layer/layer_set.h"
#include "layer/tween/tween_set.h"

namespace velmora {

// Updated before each render of its node (movie readers); busy while it
// still has frames to show.
class ILayerAttachment {
public:
    virtual ~ILayerAttachment() = default;
    // True when new pixels went into the node's surface.
    virtual bool Update() = 0;
    virtual bool IsBusy() const = 0;
};

// Display objects (not image layers) that hold surfaces from the manager,
// such as animation layers, give them back through this.
class ISurfaceHolder {
public:
    virtual ~ISurfaceHolder() = default;
    virtual void ReleaseSurfaces(CSurfaceManager& manager) = 0;
};

class CVelmoraLayer : public CLayerSet {
public:
    using LayerMap = std::map<std::string, std::shared_ptr<CVelmoraLayer>>;
    using Properties = std::map<std::string, std::string>;

    explicit CVelmoraLayer(std::shared_ptr<CSurfaceManager> manager);
    CVelmoraLayer(std::shared_ptr<CSurfaceManager> manager, std::shared_ptr<IDisplayObject> object,
                  bool singlePage = false);
    CVelmoraLayer(std::shared_ptr<CSurfaceManager> manager, std::shared_ptr<ILayer> layer,
                  std::shared_ptr<ILayerAttachment> attachment = nullptr);
    ~CVelmoraLayer() override;

    std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
    std::shared_ptr<IDisplayObject> EditBackContent() override;
    void Render(const CMatrix2D& matrix, float alpha) override;
    // A running tween or a busy attachment changes the picture by the clock.
    bool TakePictureChange() override;
    void SetEventEnabled(int kind, bool enabled) override;

    // Lists the node at path (the children when path is empty) and every
    // descendant, by full dotted path.
    void CollectLayers(std::string_view path, LayerMap& map, const std::string& prefix) const;
    void CollectLayers(std::string_view path, LayerMap& map) const { CollectLayers(path, map, std::string()); }
    // The script property set, applied to the back page.
    void ApplyProperties(const Properties& parameters);
    void AddTween(int id) { m_tweens.Add(id); }
    void StopTweens() { m_tweens.StopAll(); }
    void FinishTweens() { m_tweens.FinishAll(); }
    bool IsTweening() const { return m_tweens.IsAnyRunning(); }
    bool IsAttachmentBusy() const { return m_attachment && m_attachment->IsBusy(); }
    // Takes dragging away from every image layer at and below this node
    // (remembering which pages had it) and gives it back.
    void SuspendEvents(bool suspend);

    int GetNodeAlpha() const { return m_nodeAlpha; }
    void SetNodeAlpha(int alpha) { m_nodeAlpha = alpha; }
    bool IsSinglePage() const { return m_singlePage; }
    const std::shared_ptr<ILayerAttachment>& GetAttachment() const { return m_attachment; }
    const std::set<int>& GetTweens() const { return m_tweens.Ids(); }

protected:
    std::shared_ptr<CVelmoraLayer> MakeContainer() const override;

private:
    void ReleaseContent(IDisplayObject* content);

    int m_nodeAlpha = 255;
    std::shared_ptr<CSurfaceManager> m_manager;
    std::shared_ptr<ILayerAttachment> m_attachment;
    bool m_singlePage = false;
    CTweenSet m_tweens;
    // Per content page: dragging was taken away by SuspendEvents.
    std::array<bool, 2> m_dragSuspended{false, false};
};

// Script percent to 16.16: 150 gives 98304.
int PercentToScale(int percent);

}  // namespace velmora
