// lyedit: pixel edits of an image layer's picture, always on a picture of
// the layer's own so that no other layer changes with it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "graphics/soft/soft_renderer.h"
#include "layer/layer.h"
#include "stage/layer_tags.h"
#include "stage/stage.h"

namespace velmora {

namespace {

// Applies op to every four-byte pixel (blue, green, red, fourth byte).
template <typename Op>
void ForEachPixel(ISurface& surface, Op op) {
    for (int y = 0; y < surface.GetHeight(); ++y) {
        uint8_t* p = surface.GetLine(y);
        if (!p) continue;
        for (int x = 0; x < surface.GetWidth(); ++x, p += 4) op(p);
    }
}

void EditPixels(ISurface& surface, const std::string& mode, uint32_t color) {
    const uint8_t c[4] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16), uint8_t(color >> 24)};
    if (mode == "negative") {
        ForEachPixel(surface, [](uint8_t* p) {
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(255 - p[k]);
        });
    } else if (mode == "add") {
        ForEachPixel(surface, [&](uint8_t* p) {
            for (int k = 0; k < 4; ++k) p[k] = uint8_t(std::min(p[k] + c[k], 255));
        });
    } else {
        ForEachPixel(surface, [&](uint8_t* p) {
            for (int k = 0; k < 3; ++k) p[k] = uint8_t((p[k] * c[k]) >> 8);
        });
    }
}

// Draws the source node's image into target as the software path would draw
// it there: at its own position, with its transformation, opacity and mode.
void BlendLayer(CVelmoraLayer& source, const std::shared_ptr<ISurface>& target) {
    auto renderer = std::make_shared<CNullRenderer>();
    renderer->SetRenderTarget(target);
    CLayer layer(renderer);
    if (auto back = source.GetBackContent()) {
        layer.SetX(back->GetX());
        layer.SetY(back->GetY());
        layer.SetAlpha(back->GetAlpha());
        layer.SetAnchorX(back->GetAnchorX());
        layer.SetAnchorY(back->GetAnchorY());
        layer.SetXScale(back->GetXScale());
        layer.SetYScale(back->GetYScale());
        layer.SetRotate(back->GetRotate());
        layer.SetReverseX(back->GetReverseX());
        layer.SetReverseY(back->GetReverseY());
        layer.SetClip(back->GetClip());
        layer.SetLayerMode(back->GetLayerMode());
        layer.SetVisible(back->IsVisible());
    }
    layer.SetSurface(source.GetSurface());
    layer.SetMask(source.GetMask());
    layer.SetColorKey(source.GetColorKey());
    target->Lock();
    layer.Render(CMatrix2D(), 255.0f);
    target->Update();
    target->Unlock();
}

}  // namespace

void CLayerTags::Lyedit(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    std::shared_ptr<CVelmoraLayer> node = m_stage.GetRootLayer()->FindChild(id);
    if (!node) {
        LogNotFound(block, "id", id);
        return;
    }
    std::shared_ptr<ISurface> surface = node->GetSurface();
    auto message = [&](const char* text) {
        Log(2, "%s[%s id=\"%s\"] %s", m_host.Where(block).c_str(), m_host.ToUtf8(block.name).c_str(),
            m_host.ToUtf8(id).c_str(), text);
    };
    const char* const cannotEdit =
        "このレイヤーはピクセル操作できません。lycタグで useclickablethreshold を 1 "
        "にしないとピクセル操作できません。";
    if (!surface) {
        message("このレイヤーにはサーフェイスがありません。");
        return;
    }

    // A picture from the surface cache is copied even with one user: the
    // cache keeps released pictures for the next layer of that name, which
    // must not show this edit.
    CSurfaceManager& manager = *m_stage.GetSurfaceManager();
    if (manager.GetRefCount(surface) > 0) {
        surface->Lock();
        const bool reachable = surface->GetLine(0) != nullptr;
        if (!reachable) {
            surface->Unlock();
            message(cannotEdit);
            return;
        }
        std::shared_ptr<ISurface> copy = m_stage.GetSurfaceFactory()->CreateSurface();
        if (!copy || copy->Init(surface->GetWidth(), surface->GetHeight(), surface->GetPixelBits(), 0)) {
            surface->Unlock();
            message(cannotEdit);
            return;
        }
        copy->Lock();
        for (int y = 0; y < surface->GetHeight(); ++y) {
            const uint8_t* from = surface->GetLine(y);
            uint8_t* to = copy->GetLine(y);
            if (from && to) std::memcpy(to, from, size_t(surface->GetPitch()));
        }
        copy->Update();
        copy->Unlock();
        surface->Unlock();
        manager.ReleaseSurface(surface);
        surface = copy;
    }

    const std::string mode(block.Get("mode"));
    bool edited = false;
    if (mode == "negative" || mode == "add" || mode == "multiply") {
        surface->Lock();
        if (!surface->GetLine(0)) {
            surface->Unlock();
            message(cannotEdit);
            return;
        }
        if (surface->GetBytesPerPixel() == 4)
            EditPixels(*surface, mode, uint32_t(std::strtoul(std::string(block.Get("color")).c_str(), nullptr, 16)));
        surface->Update();
        surface->Unlock();
        edited = true;
    } else if (mode == "blend") {
        const std::string src(block.Get("src"));
        std::shared_ptr<CVelmoraLayer> source = m_stage.GetRootLayer()->FindChild(src);
        if (!source) {
            Log(2, "%s[%s src=\"%s\"] 指定されたレイヤーが見つかりません。", m_host.Where(block).c_str(),
                m_host.ToUtf8(block.name).c_str(), m_host.ToUtf8(src).c_str());
            return;
        }
        if (surface->GetBytesPerPixel() == 4) BlendLayer(*source, surface);
        edited = true;
    }
    if (edited || surface != node->GetSurface()) {
        // Setting the picture again makes the layer rebuild what it drew
        // from it; the mask goes with a new picture, so it is set again.
        std::shared_ptr<ISurface> mask = node->GetMask();
        node->SetSurface(surface);
        if (mask) node->SetMask(mask);
    }
    if (!replay) m_host.AppendRecord(id, block);
}

}  // namespace velmora
