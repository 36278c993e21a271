// anime: frame animations built frame by frame from scripts.
#include "base/log.h"
#include "layer/animation_layer.h"
#include "stage/layer_tags.h"
#include "stage/stage.h"

namespace velmora {

// Each mode but "end" first loads a complete frame layer; only then is the animation looked up and
// changed. From the load on, this method has to hand the frame to the animation or release its
// surfaces on every way out.
void CLayerTags::Anime(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    const std::string mode(block.Get("mode"));
    const std::shared_ptr<CSurfaceManager>& manager = m_stage.GetSurfaceManager();

    std::shared_ptr<IDisplayObject> frame;
    // An "end" entry has no picture, so frame stays null and the block needs no file.
    if (mode != "end") {
        std::shared_ptr<ISurface> surface = manager->GetSurface(block.Get("file"));
        if (!surface) {
            LogFileProblem(block, "file");
            return;
        }
        std::shared_ptr<ISurface> mask;
        if (block.Has("mask")) {
            mask = manager->GetSurface(block.Get("mask"));
            // A mask must be an 8-bit surface. One that loaded with another depth is given back
            // together with the picture.
            if (!mask || mask->GetPixelBits() != PIXEL_BITS_8) {
                LogFileProblem(block, "mask");
                manager->ReleaseSurface(surface);
                if (mask) manager->ReleaseSurface(mask);
                return;
            }
        }
        std::shared_ptr<ILayer> layer = m_stage.GetLayerFactory() ? m_stage.GetLayerFactory()->CreateLayer() : nullptr;
        if (!layer) {
            manager->ReleaseSurface(surface);
            if (mask) manager->ReleaseSurface(mask);
            return;
        }
        layer->SetSurface(surface);
        if (mask) layer->SetMask(mask);
        layer->SetAnchorX(layer->GetWidth() / 2);
        layer->SetAnchorY(layer->GetHeight() / 2);
        frame = layer;
        // The properties of the block are the frame's own, inside the
        // animation; the wrapper borrows the frame and gives nothing back.
        CVelmoraLayer(nullptr, frame, true).ApplyProperties(block.params.ToMap());
    }

    std::shared_ptr<CAnimationLayer> animation;
    // A node of that name holding something other than an animation leaves the pointer null, the
    // same as a missing node.
    if (std::shared_ptr<CVelmoraLayer> node = m_stage.GetRootLayer()->FindChild(id))
        animation = std::dynamic_pointer_cast<CAnimationLayer>(node->GetBackContent());
    if (mode != "init" && !animation) {
        Log(1, "%s[%s id=\"%s\"] 指定されたアニメーションが見つかりません。", m_host.Where(block).c_str(),
            m_host.ToUtf8(block.name).c_str(), m_host.ToUtf8(id).c_str());
        // The frame was loaded before the lookup failed; for "end" there is none to release.
        if (frame) ReleaseFrameSurfaces(frame, *manager);
        return;
    }

    if (mode == "init") {
        animation = std::make_shared<CAnimationLayer>();
        animation->Start(frame);
        // The old layer goes first, with everything below it and, outside a replay, their records.
        // Running this after SetChild would delete the new animation.
        DeleteLayer(id, replay);
        m_stage.GetRootLayer()->SetChild(
            id, std::make_shared<CVelmoraLayer>(manager, std::static_pointer_cast<IDisplayObject>(animation), true));
    } else if (mode == "add" || mode == "end") {
        const int time = block.GetInt("time", 0);
        // A frame that an entry replaces gives its pictures back.
        const CAnimationLayer::FrameMap& frames = animation->GetFrames();
        // This must come before AddFrame, while the map still holds the old frame for that time.
        // An "end" entry there is null and has nothing to release.
        if (auto it = frames.find(time); it != frames.end() && it->second) ReleaseFrameSurfaces(it->second, *manager);
        animation->AddFrame(time, mode == "add" ? frame : nullptr);
    } else if (frame) {
        // Any other mode loaded a frame that nobody takes over.
        ReleaseFrameSurfaces(frame, *manager);
    }

    if (replay) return;
    if (mode == "init")
        m_host.ReplaceRecord(id, block);
    else
        m_host.AppendRecord(id, block);
}

}  // namespace velmora
