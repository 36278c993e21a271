// Image layers from scripts: create, change, delete and drag them.
#include "stage/layer_tags.h"

#include <cstdlib>

#include "base/log.h"
#include "layer/tween/tween_registry.h"
#include "stage/stage.h"

namespace velmora {

// The flag falls before the tween is stopped, so a guarded finish action does nothing from here
// on, even if stopping the tween were to run it.
CLayerTags::~CLayerTags() {
    *m_alive = false;
    if (m_fadeTween) TweenRegistry().StopTween(m_fadeTween);
}

void CLayerTags::Register(const TagRegistrar& registrar) {
    // Wraps a member function as a handler; this and the method pointer are copied into it, so
    // bind itself may go out of scope.
    auto bind = [this](void (CLayerTags::*method)(CScriptBlock&, bool)) {
        return [this, method](CScriptBlock& block, bool replay) { (this->*method)(block, replay); };
    };
    registrar("lyc", bind(&CLayerTags::Lyc));
    registrar("lyprop", bind(&CLayerTags::Lyprop));
    registrar("lydel", bind(&CLayerTags::Lydel));
    // The same method serves both names, since an animation is a node like any other layer.
    registrar("animedel", bind(&CLayerTags::Lydel));
    registrar("lydrag", bind(&CLayerTags::Lydrag));
    registrar("lyedit", bind(&CLayerTags::Lyedit));
    registrar("anime", bind(&CLayerTags::Anime));
    registrar("lytween", bind(&CLayerTags::Lytween));
    registrar("lytweendel", bind(&CLayerTags::Lytweendel));
    registrar("tweenset", bind(&CLayerTags::Tweenset));
    registrar("/tweenset", bind(&CLayerTags::EndTweenset));
    registrar("scetween", bind(&CLayerTags::Scetween));
    registrar("flip", bind(&CLayerTags::Flip));
    registrar("trans", bind(&CLayerTags::Trans));
    registrar("takess", bind(&CLayerTags::Takess));
    registrar("savess", bind(&CLayerTags::Savess));
}

// The weak pointer covers an action that runs after the flag has been freed, and the value covers
// one that runs while the destructor is still at work.
std::function<void()> CLayerTags::Guard(std::function<void()> action) const {
    return [alive = std::weak_ptr<bool>(m_alive), action = std::move(action)] {
        if (auto flag = alive.lock(); flag && *flag) action();
    };
}

// A tree node wins over the special names: "!" means the root only when no child is called that.
// "~backlog" looks up the message layer "backlog", and "~" alone the one with the empty name. An
// empty target tells the caller that nothing matched.
CLayerTags::STarget CLayerTags::Resolve(const std::string& id) const {
    STarget target;
    const std::shared_ptr<CVelmoraLayer>& root = m_stage.GetRootLayer();
    target.node = root->FindChild(id);
    if (!target.node && id == "!") target.node = root;
    if (target.node || id.empty() || id[0] != '~') return target;
    const auto& layers = m_stage.GetMessageLayers();
    auto it = layers.find(id.substr(1));
    if (it != layers.end() && it->second.layer) {
        target.messageLayer = it->second.layer;
        target.messageLayerName = it->first;
    }
    return target;
}

void CLayerTags::LogNotFound(const CScriptBlock& block, const char* key, const std::string& value) const {
    // The script's strings are converted for the log, while key comes from this code and needs no
    // conversion. The temporary strings behind c_str live until the call returns.
    Log(2, "%s[%s %s=\"%s\"] 指定されたレイヤーが見つかりません。", m_host.Where(block).c_str(),
        m_host.ToUtf8(block.name).c_str(), key, m_host.ToUtf8(value).c_str());
}

void CLayerTags::LogFileProblem(const CScriptBlock& block, const char* key) const {
    Log(1, "%s[%s %s=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。", m_host.Where(block).c_str(),
        m_host.ToUtf8(block.name).c_str(), key, m_host.ToUtf8(block.Get(key)).c_str());
}

// Loads or fills the picture, checks the mask and builds the layer before the old one is deleted.
// A failure on the way therefore leaves the layer that already has this id, and its record, as
// they were.
void CLayerTags::Lyc(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    CSurfaceManager& manager = *m_stage.GetSurfaceManager();

    std::shared_ptr<ISurface> surface = manager.GetSurface(block.Get("file"));
    if (!surface) {
        // Only a block with all three parameters can do without a loadable file; otherwise the
        // missing picture is the error.
        if (!block.Has("width") || !block.Has("height") || !block.Has("color")) {
            LogFileProblem(block, "file");
            return;
        }
        // A plain-colour image; it does not belong to the surface cache.
        const std::string color(block.Get("color"));
        surface = m_stage.GetSurfaceFactory()->CreateSurface();
        // Init returns true on failure. Six hex digits such as "ff8000" make a 24-bit surface
        // filled with 0xFF8000; any other length makes a 32-bit one.
        if (!surface || surface->Init(block.GetInt("width", 0), block.GetInt("height", 0),
                                      color.size() == 6 ? PIXEL_BITS_24 : PIXEL_BITS_32, 0)) {
            LogFileProblem(block, "file");
            return;
        }
        surface->Lock();
        surface->Fill(uint32_t(std::strtoul(color.c_str(), nullptr, 16)));
        surface->Update();
        surface->Unlock();
    }

    std::shared_ptr<ISurface> mask;
    if (block.Has("mask")) {
        mask = manager.GetSurface(block.Get("mask"));
        // Only 8-bit surfaces serve as masks. Both surfaces are given back here because no layer
        // has taken them yet.
        if (!mask || mask->GetPixelBits() != PIXEL_BITS_8) {
            LogFileProblem(block, "mask");
            manager.ReleaseSurface(surface);
            if (mask) manager.ReleaseSurface(mask);
            return;
        }
    }

    std::shared_ptr<ILayer> layer = m_stage.GetLayerFactory() ? m_stage.GetLayerFactory()->CreateLayer() : nullptr;
    if (!layer) {
        manager.ReleaseSurface(surface);
        if (mask) manager.ReleaseSurface(mask);
        return;
    }
    layer->SetSurface(surface);
    if (mask) layer->SetMask(mask);
    // Rotation and scaling pivot about the centre unless moved.
    layer->SetAnchorX(layer->GetWidth() / 2);
    layer->SetAnchorY(layer->GetHeight() / 2);

    // Deleting also takes away the layers below id, so a script that replaces a parent has to
    // create its children again.
    DeleteLayer(id, replay);
    // Unlike the borrowing wrapper in Lyprop, this node is given the surface manager.
    m_stage.GetRootLayer()->SetChild(id, std::make_shared<CVelmoraLayer>(m_stage.GetSurfaceManager(), layer));
    if (!replay) m_host.ReplaceRecord(id, block);
}

// Changes a tree node or a message layer, whichever Resolve finds for the id. The record is
// appended, not replaced, so that a replay can apply the changes after the tag that created the
// layer.
void CLayerTags::Lyprop(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    STarget target = Resolve(id);
    if (!target) {
        LogNotFound(block, "id", id);
        return;
    }
    if (target.messageLayer) {
        // A message layer is not a tree node: the change shows at once. The
        // wrapper borrows the object without a surface manager, so it gives
        // nothing back when it goes.
        CVelmoraLayer(nullptr, target.messageLayer, true).ApplyProperties(block.params.ToMap());
    } else {
        CVelmoraLayer& node = *target.node;
        node.ApplyProperties(block.params.ToMap());
        // These two are settings of the tree node, not of its content, so a message layer ignores
        // them. Each is changed only when the block names it; otherwise the default would reset
        // it.
        if (block.Has("clickablethreshold")) node.SetClickableThreshold(block.GetInt("clickablethreshold", 0));
        if (block.Has("draggable")) node.SetDraggable(block.GetBool("draggable", false));
    }
    if (!replay) m_host.AppendRecord(id, block);
}

void CLayerTags::DeleteLayer(const std::string& id, bool replay) {
    const std::shared_ptr<CVelmoraLayer>& root = m_stage.GetRootLayer();
    CVelmoraLayer::LayerMap removed;
    // The paths have to be collected while the subtree is still attached, as they cannot be found
    // from the root after SetChild. Each one may have a record of its own to erase.
    root->CollectLayers(id, removed);
    root->SetChild(id, nullptr);
    if (!replay)
        for (const auto& [path, node] : removed) m_host.EraseRecord(path);
    if (m_host.IsDebugMode()) {
        CSurfaceManager& manager = *m_stage.GetSurfaceManager();
        double megabytes = 0;
        // ListNames sets megabytes through its reference, so the total has to be logged before the
        // second call overwrites it.
        std::string names = CSurfaceManager::ListNames(manager.GetActiveSurfaces(), megabytes);
        Log(3, "Active(%fMB): %s", megabytes, names.c_str());
        names = CSurfaceManager::ListNames(manager.GetCachedSurfaces(), megabytes);
        Log(3, "Cache (%fMB): %s", megabytes, names.c_str());
    }
}

// An id that names nothing is not reported, unlike in Lyprop and Lydrag.
void CLayerTags::Lydel(CScriptBlock& block, bool replay) { DeleteLayer(std::string(block.Get("id")), replay); }

// A drag is a passing action and leaves no record. The lookup goes straight to the tree, so "!"
// and "~" names have no special meaning here.
void CLayerTags::Lydrag(CScriptBlock& block, bool) {
    const std::string id(block.Get("id"));
    std::shared_ptr<CVelmoraLayer> node = m_stage.GetRootLayer()->FindChild(id);
    if (!node) {
        LogNotFound(block, "id", id);
        return;
    }
    node->BeginDrag();
}

}  // namespace velmora
