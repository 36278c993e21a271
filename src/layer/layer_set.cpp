/*
 * A tree node that keeps its content and its children in two slots each, one shown and one being
 * edited. While nothing is edited both indices name the same slot; EditBackContent and SetChild
 * split them on first use, and Commit makes the edited slot the shown one. Property setters go to
 * both pages, so they take effect at once and survive the Commit. A container's content is a
 * property holder, which works out the container's matrix and opacity and then calls back into its
 * owner to pass them on to the children.
 */
#include "layer/layer_set.h"

#include <vector>

#include "layer/velmora_layer.h"

namespace velmora {

// ---- CPropertyHolder ----

std::shared_ptr<IDisplayObject> CLayerSet::CPropertyHolder::Clone(bool copyValues) const {
    // Both forms keep the same owner, which suits a second page of one node. A holder for another
    // node has to be built anew, as CopyNodeFrom does.
    return copyValues ? std::make_shared<CPropertyHolder>(*this) : std::make_shared<CPropertyHolder>(m_owner);
}

void CLayerSet::CPropertyHolder::OnInput(const CMatrix2D& world, float alpha, int) {
    m_owner->ChildrenInput(world, alpha);
}

void CLayerSet::CPropertyHolder::OnRender(const CMatrix2D& world, float alpha, int) {
    m_owner->ChildrenRender(world, alpha);
}

// A container adds no outline of its own; its transformation is applied unless already contained
// in the matrix, then the children add theirs.
void CLayerSet::CPropertyHolder::CollectOutline(const CMatrix2D& matrix, CPolygonList& polygons, bool matrixIsFinal) {
    CMatrix2D m = matrix;
    if (!matrixIsFinal) ApplyTransform(m);
    m_owner->ChildrenCollectOutline(m, polygons);
}

// ---- CLayerSet ----

CLayerSet::CLayerSet(int kind, std::shared_ptr<IDisplayObject> content) : m_kind(kind) {
    if (kind == LAYER_SET_CONTAINER) {
        m_content[0] = std::make_shared<CPropertyHolder>(this);
    } else {
        m_content[0] = std::move(content);
        if (!m_content[0]) m_content[0] = std::make_shared<CDisplayObject>();
        // m_layer is a second pointer to the same object, so image calls need no cast. It is null
        // when the content is no layer, and the image getters then return their defaults.
        if (kind == LAYER_SET_LAYER) m_layer[0] = std::dynamic_pointer_cast<ILayer>(m_content[0]);
    }
}

CLayerSet::~CLayerSet() = default;

// Child nodes and non-container content are shared with the other node. A container needs new
// holders, because the old ones would call the other node's children.
void CLayerSet::CopyNodeFrom(const CLayerSet& other) {
    m_kind = other.m_kind;
    m_content = other.m_content;
    m_layer = other.m_layer;
    m_children = other.m_children;
    m_foreContent = other.m_foreContent;
    m_backContent = other.m_backContent;
    m_foreChildren = other.m_foreChildren;
    m_backChildren = other.m_backChildren;
    if (m_kind != LAYER_SET_CONTAINER) return;
    for (auto& content : m_content) {
        if (!content) continue;
        auto holder = std::make_shared<CPropertyHolder>(this);
        // Assigns only the display-object part, so position, scales and the rest are taken over
        // while the new holder keeps this node as its owner.
        if (auto* old = dynamic_cast<CDisplayObject*>(content.get())) static_cast<CDisplayObject&>(*holder) = *old;
        content = holder;
    }
}

// Null while both indices name one slot, so callers do not apply a change twice to the same
// object.
IDisplayObject* CLayerSet::BackIfSeparate() const {
    return m_backContent != m_foreContent ? m_content[size_t(m_backContent)].get() : nullptr;
}

ILayer* CLayerSet::BackLayerIfSeparate() const {
    return m_backContent != m_foreContent ? m_layer[size_t(m_backContent)].get() : nullptr;
}

void CLayerSet::ProcessInput(const CMatrix2D& matrix, float alpha) {
    m_content[size_t(m_foreContent)]->ProcessInput(matrix, alpha);
}

void CLayerSet::Render(const CMatrix2D& matrix, float alpha) {
    m_content[size_t(m_foreContent)]->Render(matrix, alpha);
}

// Covers what Render shows, the foreground content and children; pages that are only being edited
// are not asked.
bool CLayerSet::TakePictureChange() {
    m_drawn.Begin();
    m_drawn.Ask(m_content[size_t(m_foreContent)].get());
    for (auto& [name, child] : m_children[size_t(m_foreChildren)]) m_drawn.Ask(child.get());
    return m_drawn.End();
}

void CLayerSet::ProcessBackInput(const CMatrix2D& matrix, float alpha) {
    // The holder's callback has no argument for the page, so this flag tells ChildrenInput and
    // ChildrenRender which child map to walk. Each child sets its own flag in turn.
    m_drawingBack = true;
    m_content[size_t(m_backContent)]->ProcessInput(matrix, alpha);
    m_drawingBack = false;
}

void CLayerSet::RenderBack(const CMatrix2D& matrix, float alpha) {
    m_drawingBack = true;
    m_content[size_t(m_backContent)]->Render(matrix, alpha);
    m_drawingBack = false;
}

// The separate back page gets the value too; otherwise the next Commit would bring back the old
// one.
void CLayerSet::ForEachPage(const std::function<void(IDisplayObject&)>& apply) {
    apply(*m_content[size_t(m_foreContent)]);
    if (IDisplayObject* back = BackIfSeparate()) apply(*back);
}

void CLayerSet::SetX(int v) {
    ForEachPage([&](IDisplayObject& o) { o.SetX(v); });
}
void CLayerSet::SetY(int v) {
    ForEachPage([&](IDisplayObject& o) { o.SetY(v); });
}
void CLayerSet::SetAlpha(int v) {
    ForEachPage([&](IDisplayObject& o) { o.SetAlpha(v); });
}
void CLayerSet::SetAnchorX(int v) {
    ForEachPage([&](IDisplayObject& o) { o.SetAnchorX(v); });
}
void CLayerSet::SetAnchorY(int v) {
    ForEachPage([&](IDisplayObject& o) { o.SetAnchorY(v); });
}
void CLayerSet::SetXScale(int v) {
    ForEachPage([&](IDisplayObject& o) { o.SetXScale(v); });
}
void CLayerSet::SetYScale(int v) {
    ForEachPage([&](IDisplayObject& o) { o.SetYScale(v); });
}
void CLayerSet::SetRotate(int v) {
    ForEachPage([&](IDisplayObject& o) { o.SetRotate(v); });
}
void CLayerSet::SetReverseX(bool v) {
    ForEachPage([&](IDisplayObject& o) { o.SetReverseX(v); });
}
void CLayerSet::SetReverseY(bool v) {
    ForEachPage([&](IDisplayObject& o) { o.SetReverseY(v); });
}
void CLayerSet::SetClip(const CRect& v) {
    ForEachPage([&](IDisplayObject& o) { o.SetClip(v); });
}
void CLayerSet::SetLayerMode(int v) {
    ForEachPage([&](IDisplayObject& o) { o.SetLayerMode(v); });
}
void CLayerSet::SetVisible(bool v) {
    ForEachPage([&](IDisplayObject& o) { o.SetVisible(v); });
}

void CLayerSet::CollectOutline(const CMatrix2D& matrix, CPolygonList& polygons, bool matrixIsFinal) {
    m_content[size_t(m_foreContent)]->CollectOutline(matrix, polygons, matrixIsFinal);
}

// Image getters read the foreground page only, so an uncommitted change made through
// EditBackContent is not visible here.
std::shared_ptr<ISurface> CLayerSet::GetSurface() const {
    auto layer = GetForeLayer();
    return m_kind == LAYER_SET_LAYER && layer ? layer->GetSurface() : nullptr;
}
std::shared_ptr<ISurface> CLayerSet::GetMask() const {
    auto layer = GetForeLayer();
    return m_kind == LAYER_SET_LAYER && layer ? layer->GetMask() : nullptr;
}
int CLayerSet::GetColorKey() const {
    auto layer = GetForeLayer();
    return m_kind == LAYER_SET_LAYER && layer ? layer->GetColorKey() : 0;
}
int CLayerSet::GetClickableThreshold() const {
    auto layer = GetForeLayer();
    return m_kind == LAYER_SET_LAYER && layer ? layer->GetClickableThreshold() : 0;
}
bool CLayerSet::IsDraggable() const {
    auto layer = GetForeLayer();
    return m_kind == LAYER_SET_LAYER && layer && layer->IsDraggable();
}
LayerEventHandler CLayerSet::GetEventHandler(int kind) const {
    auto layer = GetForeLayer();
    return m_kind == LAYER_SET_LAYER && layer ? layer->GetEventHandler(kind) : LayerEventHandler();
}
bool CLayerSet::IsEventEnabled(int kind) const {
    auto layer = GetForeLayer();
    return m_kind == LAYER_SET_LAYER && layer && layer->IsEventEnabled(kind);
}

// On nodes of another kind, or without a layer, the image setters built on this do nothing.
void CLayerSet::ForEachLayer(const std::function<void(ILayer&)>& apply) {
    if (m_kind != LAYER_SET_LAYER) return;
    if (ILayer* fore = m_layer[size_t(m_foreContent)].get()) apply(*fore);
    if (ILayer* back = BackLayerIfSeparate()) apply(*back);
}

void CLayerSet::SetSurface(std::shared_ptr<ISurface> s) {
    ForEachLayer([&](ILayer& l) { l.SetSurface(s); });
}
// Each CLayer page checks the mask against its own surface, so one page may take it while the
// other ignores it.
void CLayerSet::SetMask(std::shared_ptr<ISurface> m) {
    ForEachLayer([&](ILayer& l) { l.SetMask(m); });
}
void CLayerSet::SetColorKey(int key) {
    ForEachLayer([&](ILayer& l) { l.SetColorKey(key); });
}
void CLayerSet::SetClickableThreshold(int t) {
    ForEachLayer([&](ILayer& l) { l.SetClickableThreshold(t); });
}
void CLayerSet::SetDraggable(bool d) {
    ForEachLayer([&](ILayer& l) { l.SetDraggable(d); });
}
// The handler is copied, not moved, because two pages may need it.
void CLayerSet::SetEventHandler(int kind, LayerEventHandler h) {
    ForEachLayer([&](ILayer& l) { l.SetEventHandler(kind, h); });
}
void CLayerSet::SetEventEnabled(int kind, bool e) {
    ForEachLayer([&](ILayer& l) { l.SetEventEnabled(kind, e); });
}
void CLayerSet::BeginDrag() {
    ForEachLayer([&](ILayer& l) { l.BeginDrag(); });
}

// The first call clones the foreground into the free slot; later calls return that same copy until
// Commit. With the foreground in slot 0 the copy goes to slot 1.
std::shared_ptr<IDisplayObject> CLayerSet::EditBackContent() {
    if (m_foreContent == m_backContent) {
        const size_t fore = size_t(m_foreContent);
        const size_t back = 1 - fore;
        m_backContent = int(back);
        if (m_kind == LAYER_SET_LAYER && m_layer[fore]) {
            // The clone is cast once and stored in both arrays, which must name the same object or
            // image and placement changes would go to different copies.
            m_layer[back] = std::dynamic_pointer_cast<ILayer>(m_layer[fore]->Clone(true));
            m_content[back] = m_layer[back];
        } else {
            m_content[back] = m_content[fore]->Clone(true);
            m_layer[back].reset();
        }
    }
    return m_content[size_t(m_backContent)];
}

// Copies the map but shares the child nodes. Adding or removing a child thus stays hidden until
// Commit, while edits inside a child are held back by that child's own pages.
void CLayerSet::SplitChildren() {
    if (m_foreChildren != m_backChildren) return;
    m_backChildren = 1 - m_foreChildren;
    m_children[size_t(m_backChildren)] = m_children[size_t(m_foreChildren)];
}

namespace {
// "a.b.c" gives head "a" and rest "b.c"; "a" gives head "a" and no rest. hasRest tells that case
// from "a.", whose rest is empty.
void SplitPath(std::string_view path, std::string_view& head, std::string_view& rest, bool& hasRest) {
    const size_t dot = path.find('.');
    hasRest = dot != std::string_view::npos;
    head = path.substr(0, dot);
    rest = hasRest ? path.substr(dot + 1) : std::string_view();
}
}  // namespace

// Searches the edited children, so a node set but not yet committed is found and a removed one is
// not. Only containers are searched further down.
std::shared_ptr<CVelmoraLayer> CLayerSet::FindChild(std::string_view path) const {
    std::string_view head, rest;
    bool hasRest;
    SplitPath(path, head, rest, hasRest);
    const ChildMap& children = m_children[size_t(m_backChildren)];
    auto it = children.find(head);
    if (it == children.end()) return nullptr;
    if (!hasRest) return it->second;
    if (it->second->GetKind() != LAYER_SET_CONTAINER) return nullptr;
    return it->second->FindChild(rest);
}

// Sets the node at a dotted path, or removes it when node is null. One level is handled per call,
// and the rest is passed to the child.
void CLayerSet::SetChild(std::string_view path, std::shared_ptr<CVelmoraLayer> node) {
    std::string_view head, rest;
    bool hasRest;
    SplitPath(path, head, rest, hasRest);
    if (hasRest) {
        ChildMap& back = m_children[size_t(m_backChildren)];
        auto it = back.find(head);
        std::shared_ptr<CVelmoraLayer> child;
        if (it != back.end()) {
            // A path through a node that is no container is ignored and leaves the tree as it was.
            if (it->second->GetKind() != LAYER_SET_CONTAINER) return;
            child = it->second;
        } else {
            // Removing something below a missing parent must not create that parent.
            if (!node) return;
            // The split comes before the insertion, so the new container is not drawn before
            // Commit. An existing child needs none here, since this map does not change.
            SplitChildren();
            child = MakeContainer();
            m_children[size_t(m_backChildren)][std::string(head)] = child;
        }
        child->SetChild(rest, std::move(node));
        return;
    }
    SplitChildren();
    // Taken after the split, which may have moved m_backChildren to the other slot.
    ChildMap& back = m_children[size_t(m_backChildren)];
    if (!node) {
        if (auto it = back.find(head); it != back.end()) back.erase(it);
    } else {
        back[std::string(head)] = std::move(node);
    }
}

// Commits the edited children first, then this node. Children already removed from the edited map
// are not visited.
void CLayerSet::Commit() {
    for (auto& [name, child] : m_children[size_t(m_backChildren)]) child->Commit();
    if (m_foreContent != m_backContent) {
        // Releases the old page while its index is still known. With foreground 0 and back 1, slot
        // 0 is emptied and both indices become 1, leaving slot 0 free for the next edit.
        m_content[size_t(m_foreContent)].reset();
        m_layer[size_t(m_foreContent)].reset();
    }
    // Only a separate map may be cleared; with equal indices this would delete the children just
    // kept.
    if (m_foreChildren != m_backChildren) m_children[size_t(m_foreChildren)].clear();
    m_foreContent = m_backContent;
    m_foreChildren = m_backChildren;
}

void CLayerSet::ChildrenInput(const CMatrix2D& matrix, float alpha) {
    // Topmost (last in name order) first. The nodes are held apart from the
    // map: input actions may change the tree.
    const bool back = m_drawingBack;
    const ChildMap& children = m_children[size_t(back ? m_backChildren : m_foreChildren)];
    std::vector<std::shared_ptr<CVelmoraLayer>> order;
    order.reserve(children.size());
    for (auto it = children.rbegin(); it != children.rend(); ++it) order.push_back(it->second);
    // A child that an earlier handler removes still gets this pass's input, because the list
    // shares ownership of it.
    for (const auto& child : order) {
        if (back)
            child->ProcessBackInput(matrix, alpha);
        else
            child->ProcessInput(matrix, alpha);
    }
}

// Draws in name order, so later names cover earlier ones, the reverse of the input order. The map
// is walked directly, so drawing must not add or remove children of this node.
void CLayerSet::ChildrenRender(const CMatrix2D& matrix, float alpha) {
    if (m_drawingBack) {
        for (auto& [name, child] : m_children[size_t(m_backChildren)]) child->RenderBack(matrix, alpha);
    } else {
        for (auto& [name, child] : m_children[size_t(m_foreChildren)]) child->Render(matrix, alpha);
    }
}

void CLayerSet::ChildrenCollectOutline(const CMatrix2D& matrix, CPolygonList& polygons) {
    // The matrix already holds this container's transformation; false lets each child add its own.
    for (auto& [name, child] : m_children[size_t(m_foreChildren)]) child->CollectOutline(matrix, polygons, false);
}

}  // namespace velmora
