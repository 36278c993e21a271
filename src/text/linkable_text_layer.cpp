/*
 * Gives a text layer links that glow under the pointer and run an action on click. While a link is
 * open, CreateChar lays an invisible overlay on new characters and AddBlock files them under the
 * newest link. The overlay's handlers just set flags on the character; ProcessInput reads them
 * later and either runs a clicked link or starts and ends the glow. The glow tweens live in a
 * registry outside the layer, so DisableLinks has to stop them before a page or layer goes.
 */
#include "text/linkable_text_layer.h"

#include "layer/tween/int_tween.h"
#include "layer/tween/tween_registry.h"

namespace velmora {

namespace {
constexpr int kHighlightAlpha = 128;
constexpr int kHighlightTime = 500;
}  // namespace

CLinkableTextLayer::CLinkableTextLayer(const CLinkableTextLayer& other)
    : CTextLayer(other), m_linkEnable(other.m_linkEnable) {}

CLinkableTextLayer::~CLinkableTextLayer() { DisableLinks(); }

std::shared_ptr<IDisplayObject> CLinkableTextLayer::Clone(bool copyValues) const {
    // Links belong to the page they were made on; a copy has none.
    if (copyValues) return std::make_shared<CLinkableTextLayer>(*this);
    return std::make_shared<CLinkableTextLayer>(GetFontRenderer(), m_layers, m_surfaces);
}

std::shared_ptr<CTextLayer::COneChar> CLinkableTextLayer::CreateChar(int code, bool ruby) {
    auto c = std::make_shared<CLinkableOneChar>();
    FillChar(*c, code, ruby);
    if (!m_linkOpen || !m_layers || !m_surfaces || c->advance <= 0) return c;
    const CFontProperty& p = GetFontProperty();
    // The overlay also spans the spacing: size 24, spaceMiddle 4 and spaceBottom 2 give height 30,
    // from 4 above the character to 2 below it.
    const int height = ruby ? p.rubySize + p.spaceTop : p.size + p.spaceMiddle + p.spaceBottom;
    auto surface = m_surfaces->CreateSurface();
    if (!surface || surface->Init(c->advance, height, PIXEL_BITS_32, 0)) return c;
    surface->Lock();
    surface->Fill(0xFFFFFFFF);
    surface->Unlock();
    c->overlay = m_layers->CreateLayer();
    c->overlay->SetSurface(std::move(surface));
    c->overlay->SetY(-(ruby ? p.spaceTop : p.spaceMiddle));
    // White in add mode brightens what is below it; at alpha 0 it shows nothing until a tween
    // raises it.
    c->overlay->SetAlpha(0);
    c->overlay->SetLayerMode(LAYER_MODE_ADD);
    if (m_linkEnable) InstallHandlers(c);
    return c;
}

void CLinkableTextLayer::InstallHandlers(const std::shared_ptr<CLinkableOneChar>& c) {
    if (!c->overlay) return;
    // The character owns the overlay, which holds the handlers, so a shared pointer in them would
    // form a cycle and keep both alive.
    std::weak_ptr<CLinkableOneChar> weak = c;
    c->overlay->SetEventHandler(LAYER_EVENT_CLICK, [weak] {
        if (auto locked = weak.lock()) locked->clicked = true;
    });
    c->overlay->SetEventHandler(LAYER_EVENT_ROLLOVER, [weak] {
        if (auto locked = weak.lock()) locked->hovered = true;
    });
    c->overlay->SetEventHandler(LAYER_EVENT_ROLLOUT, [weak] {
        if (auto locked = weak.lock()) locked->hovered = false;
    });
}

void CLinkableTextLayer::ResetChar(CLinkableOneChar& c) {
    c.clicked = c.hovered = false;
    // The tween is stopped first, or it could raise the alpha again after the reset below. Id 0
    // stands for no tween.
    if (c.highlightTween) TweenRegistry().StopTween(c.highlightTween);
    c.highlightTween = 0;
    if (!c.overlay) return;
    c.overlay->SetAlpha(0);
    for (int kind : {LAYER_EVENT_CLICK, LAYER_EVENT_ROLLOVER, LAYER_EVENT_ROLLOUT})
        c.overlay->SetEventHandler(kind, nullptr);
}

void CLinkableTextLayer::StartLink(std::function<void()> action) {
    EndLink();
    auto link = std::make_shared<COneLink>();
    link->action = std::move(action);
    m_links.push_back(std::move(link));
    m_linkOpen = true;
}

void CLinkableTextLayer::EndLink() { m_linkOpen = false; }

// SetLinkEnable changes the flag alone; this also gives existing link characters their handlers
// back.
void CLinkableTextLayer::EnableLinks() {
    m_linkEnable = 1;
    for (const auto& link : m_links)
        for (const auto& c : link->chars) InstallHandlers(c);
}

void CLinkableTextLayer::DisableLinks() {
    m_linkEnable = 0;
    for (const auto& link : m_links) {
        link->lit = false;
        for (const auto& c : link->chars) ResetChar(*c);
    }
}

int CLinkableTextLayer::AddBlock(std::shared_ptr<COneBlock> block) {
    // Characters join the link when their block is added, so it has to be open both at their
    // creation and here. Ruby characters belong to it as well.
    if (m_linkOpen && !m_links.empty()) {
        for (auto* list : {&block->chars, &block->rubyChars})
            for (const auto& c : *list)
                if (auto linked = std::dynamic_pointer_cast<CLinkableOneChar>(c))
                    m_links.back()->chars.push_back(linked);
    }
    return CTextLayer::AddBlock(std::move(block));
}

void CLinkableTextLayer::ClearPage(const std::list<CTweenInfo>& definitions) {
    // DisableLinks walks m_links, so it must run before the clear, or running tweens would be left
    // behind. It also turns links off, which is why the flag goes back to 1 for the new page.
    DisableLinks();
    m_links.clear();
    m_linkOpen = false;
    m_linkEnable = 1;
    CTextLayer::ClearPage(definitions);
}

void CLinkableTextLayer::Layout() {
    EndLink();
    CTextLayer::Layout();
}

void CLinkableTextLayer::ProcessInput(const CMatrix2D& matrix, float alpha) {
    CTextLayer::ProcessInput(matrix, alpha);
    // A link's action may clear this page: walk a copy.
    const auto links = m_links;
    for (const auto& link : links) {
        bool clicked = false, hovered = false;
        for (const auto& c : link->chars) {
            clicked = clicked || c->clicked;
            hovered = hovered || c->hovered;
            c->clicked = false;
        }
        if (clicked) {
            // Links go off before the action runs, so further clicks on this page are dropped and
            // the action is free to enable links again. The return skips the remaining links, as
            // the page may have changed.
            DisableLinks();
            if (link->action) link->action();
            return;
        }
        // One hovered character lights the whole link; lit keeps the tweens from being restarted
        // on each call.
        if (hovered && !link->lit) {
            for (const auto& c : link->chars) {
                if (!c->overlay) continue;
                // The swing of the last time may still be running.
                if (c->highlightTween) TweenRegistry().StopTween(c->highlightTween);
                std::weak_ptr<ILayer> overlay = c->overlay;
                auto tween = std::make_unique<CIntTween>(
                    [overlay](int value) {
                        if (auto locked = overlay.lock()) locked->SetAlpha(value);
                    },
                    0, kHighlightAlpha, kHighlightTime, 0);
                tween->SetYoyo(-1);
                c->highlightTween = TweenRegistry().RegisterTween(std::move(tween));
            }
            link->lit = true;
        } else if (!hovered && link->lit) {
            // The highlight ends its swing and goes out: a rising pass turns
            // back once more, a falling one ends where it is going.
            for (const auto& c : link->chars) {
                auto* tween = dynamic_cast<CIntTween*>(TweenRegistry().Find(c->highlightTween));
                if (tween) tween->SetYoyo(tween->IsReversed() ? 0 : 1);
            }
            link->lit = false;
        }
    }
}

}  // namespace velmora
