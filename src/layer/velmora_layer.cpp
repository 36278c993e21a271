/*
 * Implements a tree node that holds child nodes, one image layer or another display object, and
 * gives held surfaces back to the manager when it dies. Property edits go to the page that
 * EditBackContent supplies: the back page, or the shown content itself on a single-page node. Drag
 * suspension is remembered per content page, so the flag is carried along when the back page gets
 * its own copy. Tweens are known here only by registry id, and the destructor stops them.
 */
#include "layer/velmora_layer.h"

#include <cstdlib>
#include <vector>

#include "base/saturate.h"

namespace velmora {

// Whole hundreds and the remainder are scaled apart, in 64 bits so that the products cannot
// overflow. The last division drops the fraction: 133 gives 65536 + 33 * 65536 / 100 = 65536 +
// 21626 = 87162.
int PercentToScale(int percent) {
    const int64_t v = percent;
    return SaturateToInt((v / 100) * 65536 + (v % 100) * 65536 / 100);
}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<CSurfaceManager> manager)
    : CLayerSet(LAYER_SET_CONTAINER), m_manager(std::move(manager)) {}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<CSurfaceManager> manager, std::shared_ptr<IDisplayObject> object,
                             bool singlePage)
    : CLayerSet(LAYER_SET_DISPLAY_OBJECT, std::move(object)), m_manager(std::move(manager)), m_singlePage(singlePage) {}

CVelmoraLayer::CVelmoraLayer(std::shared_ptr<CSurfaceManager> manager, std::shared_ptr<ILayer> layer,
                             std::shared_ptr<ILayerAttachment> attachment)
    : CLayerSet(LAYER_SET_LAYER, std::move(layer)),
      m_manager(std::move(manager)),
      m_attachment(std::move(attachment)) {}

CVelmoraLayer::~CVelmoraLayer() {
    // Stopped before the content is released, so that no tween of this node takes another step on
    // it; finish actions do not run.
    StopTweens();
    if (GetKind() == LAYER_SET_CONTAINER || !m_manager) return;
    IDisplayObject* fore = GetForeContent().get();
    ReleaseContent(fore);
    // A back page cloned from the fore page shares its surface, which was
    // acquired once: give it back once.
    IDisplayObject* back = BackIfSeparate();
    if (!back) return;
    // Only two image layers can be compared by surface; any other separate back page releases its
    // own content. Two layers without a surface compare equal too, and then there is nothing to
    // give back.
    auto* foreLayer = dynamic_cast<ILayer*>(fore);
    auto* backLayer = dynamic_cast<ILayer*>(back);
    if (foreLayer && backLayer && foreLayer->GetSurface() == backLayer->GetSurface()) return;
    ReleaseContent(back);
}

void CVelmoraLayer::ReleaseContent(IDisplayObject* content) {
    if (!content) return;
    // The holder interface is tried first, so an object that is both holder and image layer gives
    // its surfaces back only through ReleaseSurfaces.
    if (auto* holder = dynamic_cast<ISurfaceHolder*>(content)) {
        holder->ReleaseSurfaces(*m_manager);
    } else if (auto* layer = dynamic_cast<ILayer*>(content)) {
        if (auto surface = layer->GetSurface()) m_manager->ReleaseSurface(surface);
    }
}

std::shared_ptr<CVelmoraLayer> CVelmoraLayer::MakeContainer() const {
    return std::make_shared<CVelmoraLayer>(m_manager);
}

// Without copyValues the result is an empty container sharing just the manager. Tween ids are not
// copied in either case, so the copy's destructor cannot stop tweens that drive the original.
std::shared_ptr<IDisplayObject> CVelmoraLayer::Clone(bool copyValues) const {
    auto node = std::make_shared<CVelmoraLayer>(m_manager);
    if (copyValues) {
        node->CopyNodeFrom(*this);
        node->m_nodeAlpha = m_nodeAlpha;
        node->m_attachment = m_attachment;
        node->m_singlePage = m_singlePage;
    }
    return node;
}

std::shared_ptr<IDisplayObject> CVelmoraLayer::EditBackContent() {
    if (m_singlePage) return GetForeContent();
    // Read before the base call, which can give the back page its own content; afterwards the
    // pages would no longer show that they had been shared.
    const bool split = PagesShareContent();
    std::shared_ptr<IDisplayObject> back = CLayerSet::EditBackContent();
    // The new page is a copy of the shown one, so it was suspended too.
    if (split) m_dragSuspended[size_t(BackContentIndex())] = m_dragSuspended[size_t(ForeContentIndex())];
    return back;
}

void CVelmoraLayer::Render(const CMatrix2D& matrix, float alpha) {
    // New pixels in the surface: the pages take it again, so that what they
    // made of the old pixels is built anew.
    if (m_attachment && m_attachment->Update() && GetKind() == LAYER_SET_LAYER) SetSurface(GetSurface());
    CLayerSet::Render(matrix, alpha);
}

bool CVelmoraLayer::TakePictureChange() {
    // The base is asked on every call, even when a running tween already settles the answer. An
    // object of a derived class always counts as changed.
    const bool changed = CLayerSet::TakePictureChange();
    return changed || IsTweening() || IsAttachmentBusy() || !IsExactly<CVelmoraLayer>(*this);
}

void CVelmoraLayer::SetEventEnabled(int kind, bool enabled) {
    if (GetKind() == LAYER_SET_LAYER) {
        CLayerSet::SetEventEnabled(kind, enabled);
        return;
    }
    if (GetKind() != LAYER_SET_CONTAINER) return;
    for (auto& [name, child] : GetChildren()) child->SetEventEnabled(kind, enabled);
    // Both pages may use the same child map; the second walk runs only when the back page has its
    // own, so no child is switched twice.
    if (&GetBackChildren() != &GetChildren())
        for (auto& [name, child] : GetBackChildren()) child->SetEventEnabled(kind, enabled);
}

void CVelmoraLayer::SuspendEvents(bool suspend) {
    if (GetKind() == LAYER_SET_CONTAINER) {
        for (auto& [name, child] : GetBackChildren()) child->SuspendEvents(suspend);
        return;
    }
    if (GetKind() != LAYER_SET_LAYER) return;
    // Only a layer that is draggable now gets flagged, so resuming never makes a fixed layer
    // draggable. A second suspend finds dragging already off and leaves the flag set, and one
    // resume then restores it.
    auto apply = [&](ILayer* layer, bool& suspended) {
        if (!layer) return;
        if (suspend && layer->IsDraggable()) {
            suspended = true;
            layer->SetDraggable(false);
        } else if (!suspend && suspended) {
            suspended = false;
            layer->SetDraggable(true);
        }
    };
    apply(GetForeLayer().get(), m_dragSuspended[size_t(ForeContentIndex())]);
    // Shared content was already handled through the fore page.
    if (!PagesShareContent()) apply(GetBackLayer().get(), m_dragSuspended[size_t(BackContentIndex())]);
}

// Recursion passes an empty path and a growing prefix. For path "a" with a child b that holds c,
// the keys are "a", "a.b" and "a.b.c". A non-empty path starts its own prefix and ignores the one
// passed in; an unknown path adds nothing.
void CVelmoraLayer::CollectLayers(std::string_view path, LayerMap& map, const std::string& prefix) const {
    if (path.empty()) {
        for (auto& [name, child] : GetBackChildren()) {
            map[prefix + name] = child;
            if (child->GetKind() == LAYER_SET_CONTAINER) child->CollectLayers({}, map, prefix + name + ".");
        }
        return;
    }
    auto node = FindChild(path);
    if (!node) return;
    map[std::string(path)] = node;
    if (node->GetKind() == LAYER_SET_CONTAINER) node->CollectLayers({}, map, std::string(path) + ".");
}

void CVelmoraLayer::ApplyProperties(const Properties& p) {
    // Fetched once, before any key is looked at, so all properties land on the same page. Without
    // content nothing is applied, and m_nodeAlpha keeps its value too.
    std::shared_ptr<IDisplayObject> target = EditBackContent();
    if (!target) return;
    auto get = [&](const char* key) -> const std::string* {
        auto it = p.find(key);
        return it == p.end() ? nullptr : &it->second;
    };
    // Text that does not start with a number reads as 0, and trailing text is ignored: "12px"
    // gives 12.
    auto number = [](const std::string* v) { return std::atoi(v->c_str()); };
    if (auto v = get("left")) target->SetX(number(v));
    if (auto v = get("top")) target->SetY(number(v));
    if (auto v = get("alpha")) {
        target->SetAlpha(number(v));
        m_nodeAlpha = number(v);
    }
    if (auto v = get("anchorx")) target->SetAnchorX(number(v));
    if (auto v = get("anchory")) target->SetAnchorY(number(v));
    if (auto v = get("rotate")) target->SetRotate(number(v));
    if (auto v = get("xscale")) target->SetXScale(PercentToScale(number(v)));
    if (auto v = get("yscale")) target->SetYScale(PercentToScale(number(v)));
    // Only the exact text "0" turns a flag off; "false" or an empty value turns it on.
    if (auto v = get("reversex")) target->SetReverseX(*v != "0");
    if (auto v = get("reversey")) target->SetReverseY(*v != "0");
    if (auto v = get("visible")) target->SetVisible(*v != "0");
    if (auto v = get("clip")) {
        std::vector<std::string> parts;
        size_t start = 0;
        // Splits at each comma and keeps empty parts, so "10,,30,40" still has four, the second
        // read as 0. With any other count, such as three for "10,20,30", the clip stays as it was.
        while (true) {
            const size_t comma = v->find(',', start);
            parts.push_back(v->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (parts.size() == 4)
            target->SetClip(CRect::FromSize(std::atoi(parts[0].c_str()), std::atoi(parts[1].c_str()),
                                            std::atoi(parts[2].c_str()), std::atoi(parts[3].c_str())));
    }
    // An unknown mode name leaves the current mode in place.
    if (auto v = get("layermode")) {
        if (*v == "normal")
            target->SetLayerMode(LAYER_MODE_NORMAL);
        else if (*v == "add")
            target->SetLayerMode(LAYER_MODE_ADD);
        else if (*v == "screen")
            target->SetLayerMode(LAYER_MODE_SCREEN);
        else if (*v == "multiply")
            target->SetLayerMode(LAYER_MODE_MULTIPLY);
    }
}

}  // namespace velmora
