// The image layer of the software path: transforms its surface into a cache
// covering only the visible part of the target, then blends the cache onto
// the renderer's current target by layer mode.
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/graphic_renderer.h"
#include "graphics/soft/transform.h"
#include "layer/display_object.h"

namespace velmora {

class CInput;

class CLayer : public ILayer, public CDisplayObject {
public:
    explicit CLayer(std::shared_ptr<IGraphicRenderer> renderer);
    CLayer(const CLayer& other);
    CLayer& operator=(const CLayer&) = delete;

    int GetWidth() const override;
    int GetHeight() const override;
    int GetRight() const override { return GetX() + GetWidth() - 1; }
    int GetBottom() const override { return GetY() + GetHeight() - 1; }
    std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;

    std::shared_ptr<ISurface> GetSurface() const override { return m_surface; }
    std::shared_ptr<ISurface> GetMask() const override { return m_mask; }
    int GetColorKey() const override { return m_colorKey; }
    int GetClickableThreshold() const override { return m_threshold; }
    bool IsDraggable() const override { return m_draggable; }
    LayerEventHandler GetEventHandler(int kind) const override;
    bool IsEventEnabled(int kind) const override;
    void SetSurface(std::shared_ptr<ISurface> surface) override;
    void SetMask(std::shared_ptr<ISurface> mask) override;
    void SetColorKey(int key) override;
    void SetClickableThreshold(int threshold) override { m_threshold = threshold; }
    void SetDraggable(bool draggable) override { m_draggable = draggable; }
    void SetEventHandler(int kind, LayerEventHandler handler) override;
    void SetEventEnabled(int kind, bool enabled) override;
    void BeginDrag() override;

    virtual std::shared_ptr<ISurface> GetCache() const { return m_cache; }
    virtual void BuildCache(const CMatrix2D& world, int changes, bool smooth);
    // Hit test at the mouse position of the input object.
    virtual bool HitTest();
    // Hit test at a point in window client pixels.
    bool HitTestAt(int mouseX, int mouseY);

    void UpdateWorldMatrix() override;
    // Also new pixels in the surface or the mask.
    bool TakePictureChange() override;
    void OnInput(const CMatrix2D& world, float alpha, int changes) override;
    void OnRender(const CMatrix2D& world, float alpha, int changes) override;

    // The input object the event logic reads (the process-wide one when unset).
    void SetInput(CInput* input) { m_input = input; }
    const CPoint& GetDragStart() const { return m_dragStart; }
    bool IsDragging() const { return !(m_dragStart == CPoint(-1, -1)); }
    const CMatrix2D& GetInverseWorldMatrix() const { return m_inverse; }
    // Screen rectangle covered by the transformed image (inclusive edges).
    const CRect& GetBounds() const { return m_bounds; }

private:
    bool ClipInUse() const { return !GetClip().IsEmpty(); }
    CInput& Input() const;
    void EndDrag() { m_dragStart = CPoint(-1, -1); }
    bool IsUsable(int kind) const;
    // Calls a copy, so that a handler may replace itself.
    void Fire(int kind);

    std::shared_ptr<IGraphicRenderer> m_renderer;
    CInput* m_input = nullptr;
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ISurface> m_mask;
    int m_colorKey = 0;
    int m_threshold = 0;
    bool m_draggable = false;
    std::array<LayerEventHandler, LAYER_EVENT_COUNT> m_handlers;
    std::array<bool, LAYER_EVENT_COUNT> m_enabled{true, true, true, true, true, true};
    bool m_lastHover = false;
    CPoint m_dragStart{-1, -1};
    CPoint m_dragOrigin{0, 0};
    CMatrix2D m_inverse;
    CRect m_bounds;
    // The cache and the target rectangle it covers; the cache may be the
    // surface itself (pure translation without clip or mask).
    std::shared_ptr<ISurface> m_cache;
    CRect m_cacheRect;
    // Per cache row, the columns the turned or scaled image covers; empty
    // when the cache is the surface itself. The rest of the rectangle is
    // not part of the image and is never drawn, whatever the format.
    std::vector<CRowSpan> m_cacheSpans;
    // The size of the target a screen-clipped cache was cut for (0 when the
    // cache is not clipped): only a new size needs a new cut.
    std::pair<int, int> m_clippedFor{0, 0};
    bool m_boundsDirty = false;
    bool m_cacheDirty = false;
    // The revisions of the surface and the mask when last asked.
    uint64_t m_seenSurface = 0, m_seenMask = 0;
};

class CLayerFactory : public ILayerFactory {
public:
    explicit CLayerFactory(std::shared_ptr<IGraphicRenderer> renderer) : m_renderer(std::move(renderer)) {}
    std::shared_ptr<ILayer> CreateLayer() override { return std::make_shared<CLayer>(m_renderer); }

private:
    std::shared_ptr<IGraphicRenderer> m_renderer;
};

}  // namespace velmora
