// The drawable interfaces. They live beside the renderer because renderers
// make layers through ILayerFactory; the implementations are in layer/.
#pragma once

#include <functional>
#include <memory>

#include "graphics/geometry.h"
#include "graphics/matrix2d.h"
#include "graphics/surface.h"

namespace velmora {

// Blend modes of display objects.
enum LAYER_MODE : int {
    LAYER_MODE_NORMAL = 0,
    LAYER_MODE_ADD = 1,
    LAYER_MODE_MULTIPLY = 2,
    LAYER_MODE_COLOR_KEY = 3,
    LAYER_MODE_SCREEN = 4,
};

// Change flags of display objects.
enum : int {
    CHANGE_MATRIX = 1,   // world matrix must be recomputed
    CHANGE_CONTENT = 2,  // content must be rebuilt (geometry or clip)
    CHANGE_BLEND = 4,    // blend colour or mode changed
};

class IDisplayObject : public IRect {
public:
    virtual std::shared_ptr<IDisplayObject> Clone(bool copyValues) const = 0;
    virtual void ProcessInput(const CMatrix2D& matrix, float alpha) = 0;
    virtual void Render(const CMatrix2D& matrix, float alpha) = 0;
    virtual int GetAlpha() const = 0;
    virtual int GetAnchorX() const = 0;
    virtual int GetAnchorY() const = 0;
    virtual int GetXScale() const = 0;
    virtual int GetYScale() const = 0;
    virtual int GetRotate() const = 0;
    virtual bool GetReverseX() const = 0;
    virtual bool GetReverseY() const = 0;
    virtual CRect GetClip() const = 0;
    virtual int GetLayerMode() const = 0;
    virtual bool IsVisible() const = 0;
    virtual int GetPendingChanges() const = 0;
    // True when drawing the object now might not give the picture it gave
    // when last asked (a property, a child, its pixels or its clock moved);
    // starts the next comparison from now. Visits every part, so that each
    // starts afresh.
    virtual bool TakePictureChange() = 0;
    virtual void SetX(int x) = 0;
    virtual void SetY(int y) = 0;
    virtual void SetAlpha(int alpha) = 0;
    virtual void SetAnchorX(int x) = 0;
    virtual void SetAnchorY(int y) = 0;
    virtual void SetXScale(int scale) = 0;
    virtual void SetYScale(int scale) = 0;
    virtual void SetRotate(int degrees) = 0;
    virtual void SetReverseX(bool reverse) = 0;
    virtual void SetReverseY(bool reverse) = 0;
    virtual void SetClip(const CRect& clip) = 0;
    virtual void SetLayerMode(int mode) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Appends the object's screen outline(s); with matrixIsFinal the object's
    // own transformation is already part of matrix.
    virtual void CollectOutline(const CMatrix2D& matrix, CPolygonList& polygons, bool matrixIsFinal) = 0;
};

// Event kinds of layers.
enum LAYER_EVENT : int {
    LAYER_EVENT_CLICK = 0,
    LAYER_EVENT_ROLLOVER = 1,
    LAYER_EVENT_ROLLOUT = 2,
    LAYER_EVENT_DRAGIN = 3,
    LAYER_EVENT_DRAG = 4,
    LAYER_EVENT_DRAGOUT = 5,
    LAYER_EVENT_COUNT = 6,
};

// An empty handler means none.
using LayerEventHandler = std::function<void()>;

// A display object that shows a surface.
class ILayer : public virtual IDisplayObject {
public:
    virtual std::shared_ptr<ISurface> GetSurface() const = 0;
    virtual std::shared_ptr<ISurface> GetMask() const = 0;
    virtual int GetColorKey() const = 0;
    virtual int GetClickableThreshold() const = 0;
    virtual bool IsDraggable() const = 0;
    virtual LayerEventHandler GetEventHandler(int kind) const = 0;
    virtual bool IsEventEnabled(int kind) const = 0;
    virtual void SetSurface(std::shared_ptr<ISurface> surface) = 0;
    virtual void SetMask(std::shared_ptr<ISurface> mask) = 0;
    virtual void SetColorKey(int key) = 0;
    virtual void SetClickableThreshold(int threshold) = 0;
    virtual void SetDraggable(bool draggable) = 0;
    virtual void SetEventHandler(int kind, LayerEventHandler handler) = 0;
    virtual void SetEventEnabled(int kind, bool enabled) = 0;
    virtual void BeginDrag() = 0;
};

class ILayerFactory {
public:
    virtual ~ILayerFactory() = default;
    virtual std::shared_ptr<ILayer> CreateLayer() = 0;
};

}  // namespace velmora
