// A node of the layer tree: content and children per page (fore and back),
// shared between the pages until one of them is edited.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "layer/display_object.h"

namespace velmora {

class CVelmoraLayer;

enum LAYER_SET_KIND : int {
    LAYER_SET_CONTAINER = 0,
    LAYER_SET_DISPLAY_OBJECT = 1,
    LAYER_SET_LAYER = 2,
};

class CLayerSet : public ILayer {
public:
    using ChildMap = std::map<std::string, std::shared_ptr<CVelmoraLayer>, std::less<>>;

    // Carries the position, opacity and other properties of a container node
    // and draws the node's children under its own transformation.
    class CPropertyHolder : public CDisplayObject {
    public:
        explicit CPropertyHolder(CLayerSet* owner) : m_owner(owner) {}
        std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
        void OnInput(const CMatrix2D& world, float alpha, int changes) override;
        void OnRender(const CMatrix2D& world, float alpha, int changes) override;
        void CollectOutline(const CMatrix2D& matrix, CPolygonList& polygons, bool matrixIsFinal) override;
        // The children are the owner's to ask.
        bool TakePictureChange() override { return TakeOwnPictureChange() || !IsExactly<CPropertyHolder>(*this); }
        CLayerSet* GetOwner() const { return m_owner; }

    private:
        CLayerSet* m_owner;
    };

    CLayerSet(const CLayerSet&) = delete;
    CLayerSet& operator=(const CLayerSet&) = delete;
    ~CLayerSet() override;

    // IDisplayObject: getters and drawing go to the fore content, setters to
    // both pages.
    int GetX() const override { return Fore().GetX(); }
    int GetY() const override { return Fore().GetY(); }
    int GetWidth() const override { return Fore().GetWidth(); }
    int GetHeight() const override { return Fore().GetHeight(); }
    int GetRight() const override { return Fore().GetRight(); }
    int GetBottom() const override { return Fore().GetBottom(); }
    void ProcessInput(const CMatrix2D& matrix, float alpha) override;
    void Render(const CMatrix2D& matrix, float alpha) override;
    int GetAlpha() const override { return Fore().GetAlpha(); }
    int GetAnchorX() const override { return Fore().GetAnchorX(); }
    int GetAnchorY() const override { return Fore().GetAnchorY(); }
    int GetXScale() const override { return Fore().GetXScale(); }
    int GetYScale() const override { return Fore().GetYScale(); }
    int GetRotate() const override { return Fore().GetRotate(); }
    bool GetReverseX() const override { return Fore().GetReverseX(); }
    bool GetReverseY() const override { return Fore().GetReverseY(); }
    CRect GetClip() const override { return Fore().GetClip(); }
    int GetLayerMode() const override { return Fore().GetLayerMode(); }
    bool IsVisible() const override { return Fore().IsVisible(); }
    int GetPendingChanges() const override { return Fore().GetPendingChanges(); }
    // The shown page: its content and its children, and which they are.
    bool TakePictureChange() override;
    void SetX(int v) override;
    void SetY(int v) override;
    void SetAlpha(int v) override;
    void SetAnchorX(int v) override;
    void SetAnchorY(int v) override;
    void SetXScale(int v) override;
    void SetYScale(int v) override;
    void SetRotate(int v) override;
    void SetReverseX(bool v) override;
    void SetReverseY(bool v) override;
    void SetClip(const CRect& v) override;
    void SetLayerMode(int v) override;
    void SetVisible(bool v) override;
    void CollectOutline(const CMatrix2D& matrix, CPolygonList& polygons, bool matrixIsFinal) override;

    // ILayer: kind 2 only; otherwise empty answers and no effect.
    std::shared_ptr<ISurface> GetSurface() const override;
    std::shared_ptr<ISurface> GetMask() const override;
    int GetColorKey() const override;
    int GetClickableThreshold() const override;
    bool IsDraggable() const override;
    LayerEventHandler GetEventHandler(int kind) const override;
    bool IsEventEnabled(int kind) const override;
    void SetSurface(std::shared_ptr<ISurface> surface) override;
    void SetMask(std::shared_ptr<ISurface> mask) override;
    void SetColorKey(int key) override;
    void SetClickableThreshold(int threshold) override;
    void SetDraggable(bool draggable) override;
    void SetEventHandler(int kind, LayerEventHandler handler) override;
    void SetEventEnabled(int kind, bool enabled) override;
    void BeginDrag() override;

    virtual void ProcessBackInput(const CMatrix2D& matrix, float alpha);
    virtual void RenderBack(const CMatrix2D& matrix, float alpha);
    virtual int GetKind() const { return m_kind; }
    virtual std::shared_ptr<CVelmoraLayer> FindChild(std::string_view path) const;
    virtual const ChildMap& GetChildren() const { return m_children[size_t(m_foreChildren)]; }
    virtual const ChildMap& GetBackChildren() const { return m_children[size_t(m_backChildren)]; }
    virtual std::shared_ptr<IDisplayObject> GetBackContent() const { return m_content[size_t(m_backContent)]; }
    virtual std::shared_ptr<IDisplayObject> EditBackContent();
    // Inserts, replaces or (with an empty node) removes; missing parents
    // become empty containers.
    virtual void SetChild(std::string_view path, std::shared_ptr<CVelmoraLayer> node);
    virtual void Commit();
    virtual void ChildrenInput(const CMatrix2D& matrix, float alpha);
    virtual void ChildrenRender(const CMatrix2D& matrix, float alpha);
    virtual void ChildrenCollectOutline(const CMatrix2D& matrix, CPolygonList& polygons);

    std::shared_ptr<IDisplayObject> GetForeContent() const { return m_content[size_t(m_foreContent)]; }
    std::shared_ptr<ILayer> GetForeLayer() const { return m_layer[size_t(m_foreContent)]; }
    std::shared_ptr<ILayer> GetBackLayer() const { return m_layer[size_t(m_backContent)]; }
    bool PagesShareContent() const { return m_foreContent == m_backContent; }

protected:
    // kind 0: a property holder is made; kind 1 and 2: content is given.
    explicit CLayerSet(int kind, std::shared_ptr<IDisplayObject> content = nullptr);
    // A fresh empty container of the node's own class.
    virtual std::shared_ptr<CVelmoraLayer> MakeContainer() const = 0;
    // Copies pages and indexes (sharing pointers); a container gets holders
    // of its own.
    void CopyNodeFrom(const CLayerSet& other);
    const IDisplayObject& Fore() const { return *m_content[size_t(m_foreContent)]; }
    bool DrawingBack() const { return m_drawingBack; }
    int ForeContentIndex() const { return m_foreContent; }
    int BackContentIndex() const { return m_backContent; }
    IDisplayObject* BackIfSeparate() const;
    ILayer* BackLayerIfSeparate() const;

private:
    void SplitChildren();
    // The shown page, then the edited page when it is a separate one.
    void ForEachPage(const std::function<void(IDisplayObject&)>& apply);
    void ForEachLayer(const std::function<void(ILayer&)>& apply);

    int m_kind;
    std::array<std::shared_ptr<IDisplayObject>, 2> m_content;
    std::array<std::shared_ptr<ILayer>, 2> m_layer;
    std::array<ChildMap, 2> m_children;
    int m_foreContent = 0, m_backContent = 0;
    int m_foreChildren = 0, m_backChildren = 0;
    bool m_drawingBack = false;
    CDrawnList m_drawn;
};

}  // namespace velmora
