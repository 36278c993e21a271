/*
 * Draws an image by transforming its surface into a cache and blending the cache row by row onto
 * the render target, and turns mouse state into click, hover and drag events. UpdateWorldMatrix
 * must run first, since it supplies the inverse matrix that both the hit test and the cache
 * transformation read. OnRender then lets BuildCache decide whether the cache can stay, can be the
 * surface itself or must be redrawn. Dirty flags carry changes from the setters to that decision.
 */
#include "layer/layer.h"

#include <algorithm>
#include <cmath>

#include "base/saturate.h"
#include "graphics/soft/compositor.h"
#include "graphics/soft/transform.h"
#include "input/input.h"
#include "platform/key_state.h"

namespace velmora {

namespace {
// Kinds index the handler and enable arrays directly. The public accessors check here; IsUsable
// and Fire expect a valid kind.
bool ValidKind(int kind) { return kind >= 0 && kind < LAYER_EVENT_COUNT; }
}  // namespace

CLayer::CLayer(std::shared_ptr<IGraphicRenderer> renderer) : m_renderer(std::move(renderer)) {}

// Surface and mask are shared with the original, not duplicated. The cache, its spans and the seen
// revisions start from their defaults.
CLayer::CLayer(const CLayer& other)
    : IDisplayObject(other),
      ILayer(other),
      CDisplayObject(other),
      m_renderer(other.m_renderer),
      m_input(other.m_input),
      m_surface(other.m_surface),
      m_mask(other.m_mask),
      m_colorKey(other.m_colorKey),
      m_threshold(other.m_threshold),
      m_draggable(other.m_draggable),
      m_handlers(other.m_handlers),
      m_enabled(other.m_enabled),
      m_lastHover(other.m_lastHover),
      m_dragStart(other.m_dragStart),
      m_dragOrigin(other.m_dragOrigin),
      m_inverse(other.m_inverse),
      m_bounds(other.m_bounds) {
    // The copy builds its own cache.
    AddChanges(CHANGE_MATRIX | CHANGE_CONTENT);
}

std::shared_ptr<IDisplayObject> CLayer::Clone(bool copyValues) const {
    return copyValues ? std::make_shared<CLayer>(*this) : std::make_shared<CLayer>(m_renderer);
}

// A clip width replaces the surface width even when it is larger; HitTestAt therefore checks the
// surface edges separately.
int CLayer::GetWidth() const {
    if (!m_surface) return 0;
    return GetClip().GetWidth() != 0 ? GetClip().GetWidth() : m_surface->GetWidth();
}

int CLayer::GetHeight() const {
    if (!m_surface) return 0;
    return GetClip().GetHeight() != 0 ? GetClip().GetHeight() : m_surface->GetHeight();
}

LayerEventHandler CLayer::GetEventHandler(int kind) const {
    return ValidKind(kind) ? m_handlers[size_t(kind)] : LayerEventHandler();
}

bool CLayer::IsEventEnabled(int kind) const { return ValidKind(kind) && m_enabled[size_t(kind)]; }

void CLayer::SetEventHandler(int kind, LayerEventHandler handler) {
    if (!ValidKind(kind)) return;
    // The input step keeps the hover flag only while the layer has handlers;
    // without this a rollout set under the pointer would never fire.
    if (kind == LAYER_EVENT_ROLLOUT && IsVisible() && !m_draggable &&
        std::none_of(m_handlers.begin(), m_handlers.end(), [](const LayerEventHandler& h) { return bool(h); }))
        m_lastHover = HitTest();
    m_handlers[size_t(kind)] = std::move(handler);
}

void CLayer::SetEventEnabled(int kind, bool enabled) {
    if (ValidKind(kind)) m_enabled[size_t(kind)] = enabled;
}

CInput& CLayer::Input() const { return m_input ? *m_input : CInput::Instance(); }

bool CLayer::IsUsable(int kind) const { return m_handlers[size_t(kind)] && m_enabled[size_t(kind)]; }

void CLayer::Fire(int kind) {
    if (!IsUsable(kind)) return;
    const LayerEventHandler handler = m_handlers[size_t(kind)];
    handler();
}

// DRAGIN fires before the start is recorded: IsDragging is still false for a first drag inside the
// handler, and a handler that moves the layer sets the origin the drag works from.
void CLayer::BeginDrag() {
    if (!m_draggable) return;
    Fire(LAYER_EVENT_DRAGIN);
    const CInput::Point p = Input().GetMousePosition();
    m_dragStart = CPoint(p.x, p.y);
    m_dragOrigin = CPoint(GetX(), GetY());
}

// The mask is dropped because its size was checked against the old surface, so a mask has to be
// set after its surface.
void CLayer::SetSurface(std::shared_ptr<ISurface> surface) {
    AddChanges(CHANGE_CONTENT | CHANGE_BLEND);
    m_surface = std::move(surface);
    m_mask.reset();
    m_cache.reset();
    m_boundsDirty = true;
    m_cacheDirty = true;
}

// Null removes the mask. Otherwise it must be an 8-bit surface of the image's exact size, over a
// 24- or 32-bit image; a mask that does not fit is ignored and the previous one stays.
void CLayer::SetMask(std::shared_ptr<ISurface> mask) {
    if (!mask) {
        AddChanges(CHANGE_CONTENT);
        m_mask.reset();
        return;
    }
    if (!m_surface || (m_surface->GetPixelBits() != PIXEL_BITS_24 && m_surface->GetPixelBits() != PIXEL_BITS_32))
        return;
    if (mask->GetPixelBits() != PIXEL_BITS_8 || mask->GetWidth() != m_surface->GetWidth() ||
        mask->GetHeight() != m_surface->GetHeight())
        return;
    AddChanges(CHANGE_CONTENT);
    m_mask = std::move(mask);
}

void CLayer::SetColorKey(int key) { Change(m_colorKey, key, CHANGE_BLEND); }

// The inverse leads from target pixels back to image pixels. It has to change together with the
// world matrix, or clicks and drawn pixels would no longer match.
void CLayer::UpdateWorldMatrix() {
    CDisplayObject::UpdateWorldMatrix();
    m_inverse = GetWorldMatrix();
    m_inverse.Invert();
    m_boundsDirty = true;
}

// Mark and revisions are all read and stored before the result is formed, so one change is not
// reported again on the next call. A missing surface or mask counts as revision 0.
bool CLayer::TakePictureChange() {
    const bool own = TakeOwnPictureChange();
    const uint64_t surface = m_surface ? m_surface->GetRevision() : 0;
    const uint64_t mask = m_mask ? m_mask->GetRevision() : 0;
    const bool pixels = surface != m_seenSurface || mask != m_seenMask;
    m_seenSurface = surface;
    m_seenMask = mask;
    return own || pixels || !IsExactly<CLayer>(*this);
}

void CLayer::OnInput(const CMatrix2D&, float, int) {
    // Layers nobody listens to skip the pixel read.
    if (!m_draggable && !IsUsable(LAYER_EVENT_CLICK) && !IsUsable(LAYER_EVENT_ROLLOVER) &&
        !IsUsable(LAYER_EVENT_ROLLOUT))
        return;
    CInput& input = Input();
    const bool hit = HitTest();
    // A click needs a layer that is not draggable; on a draggable one the same press starts a
    // drag. The click comes before the rollover when both fall into one pass.
    if (hit && !m_draggable && input.IsPressed(platform::VK_LBUTTON)) Fire(LAYER_EVENT_CLICK);
    if (hit && !m_lastHover) Fire(LAYER_EVENT_ROLLOVER);
    if (!hit && m_lastHover) Fire(LAYER_EVENT_ROLLOUT);
    if (m_draggable) {
        // The place is worked out from the drag's fixed start, not from the last step: origin 50,
        // start 200 and mouse 230 give 80. The sum is 64 bits wide and saturated, so extreme
        // positions cannot overflow.
        if (IsDragging()) {
            const CInput::Point mouse = input.GetMousePosition();
            // The new place is drawn by this frame's render pass, which
            // rebuilds the world matrix from the moved position.
            SetX(SaturateToInt(int64_t{m_dragOrigin.GetX()} + mouse.x - m_dragStart.GetX()));
            SetY(SaturateToInt(int64_t{m_dragOrigin.GetY()} + mouse.y - m_dragStart.GetY()));
            // The layer has already reached its last place when DRAGOUT fires, and IsDragging
            // stays true until the handler returns.
            if (!input.IsDown(platform::VK_LBUTTON)) {
                Fire(LAYER_EVENT_DRAGOUT);
                EndDrag();
            } else {
                Fire(LAYER_EVENT_DRAG);
            }
        } else if (hit && input.IsPressed(platform::VK_LBUTTON)) {
            BeginDrag();
        }
    }
    // Stored last, because the rollover and rollout tests compare with the previous pass. The
    // early return above leaves it unchanged.
    m_lastHover = hit;
}

bool CLayer::HitTest() {
    const CInput::Point p = Input().GetClientMousePosition();
    return HitTestAt(p.x, p.y);
}

bool CLayer::HitTestAt(int mouseX, int mouseY) {
    if (!m_surface) return false;
    float fx, fy;
    // Half a pixel is added to test the pixel's centre. For a layer moved right by 10, mouse x 12
    // gives 12.5, then 2.5, and column 2.
    m_inverse.TransformPoint(float(mouseX) + 0.5f, float(mouseY) + 0.5f, fx, fy);
    // Floor keeps -0.3 outside as -1, where a plain conversion to int would make it column 0.
    const float px = std::floor(fx), py = std::floor(fy);
    if (px < 0 || py < 0 || px >= float(GetWidth()) || py >= float(GetHeight())) return false;
    const int x = int(px) + GetClip().GetLeft(), y = int(py) + GetClip().GetTop();
    // The clip may reach beyond the surface, so the shifted point is checked against the real
    // pixels too.
    if (x >= m_surface->GetWidth() || y >= m_surface->GetHeight() || x < 0 || y < 0) return false;
    m_surface->Lock();
    const int pixel = m_surface->GetPixel(CPoint(x, y));
    m_surface->UnlockRead();
    // The top byte is compared with the threshold: a pixel of 0x80FFFFFF gives 128, which passes a
    // threshold of 128 but not 129. A threshold of 0 accepts any pixel inside the image.
    return int((uint32_t(pixel) >> 24) & 0xFF) >= m_threshold;
}

// Brings the cache up to date in stages: find the covered rectangle, return if nothing changed,
// share the surface for a plain move, otherwise transform the visible part into a buffer of its
// own. world must be the matrix m_inverse was taken from, since the bounds come from one and the
// source pixels from the other.
void CLayer::BuildCache(const CMatrix2D& world, int changes, bool smooth) {
    if (!m_surface || GetXScale() <= 0 || GetYScale() <= 0 || !IsVisible()) return;
    const bool clip = ClipInUse();
    const int w = clip ? GetClip().GetWidth() : m_surface->GetWidth();
    const int h = clip ? GetClip().GetHeight() : m_surface->GetHeight();
    if (m_boundsDirty || (changes & CHANGE_CONTENT)) {
        const CRect bounds = CoveredPixels(world, w, h);
        // A moved layer must draw at its new place even when its pixels
        // stay the same (a tween or drag of an unscaled image).
        if (!(bounds == m_bounds)) m_cacheDirty = true;
        m_bounds = bounds;
        m_boundsDirty = false;
    }
    // Unchanged frames ask nothing of the target unless the cache was cut.
    const auto targetSize = [this] {
        const std::shared_ptr<ISurface> target = m_renderer ? m_renderer->GetRenderTarget() : nullptr;
        return target ? std::pair{target->GetWidth(), target->GetHeight()} : std::pair{0, 0};
    };
    if (m_clippedFor.first != 0 && targetSize() != m_clippedFor) m_cacheDirty = true;
    if (!m_cacheDirty && !(changes & CHANGE_CONTENT)) return;
    // Cleared before the work; the exit for an image outside the target sets it again, so the next
    // frame tries anew.
    m_cacheDirty = false;
    m_clippedFor = {0, 0};
    // A plain move needs no new pixels, so the surface serves as cache without a copy. The
    // rectangle is not cut to the target here; OnRender does that.
    if (!world.HasLinearPart() && !clip && !m_mask) {
        m_cache = m_surface;
        m_cacheRect = m_bounds;
        m_cacheSpans.clear();
        return;
    }
    if (!world.HasLinearPart()) smooth = false;
    const auto [tw, th] = targetSize();
    // Edges are inclusive, hence the tw - 1 and th - 1. Single-byte surfaces leave here as well,
    // so they get no transformed cache.
    if (m_bounds.GetRight() < 0 || m_bounds.GetBottom() < 0 || m_bounds.GetLeft() > tw - 1 ||
        m_bounds.GetTop() > th - 1 || m_surface->GetPixelBits() == PIXEL_BITS_8) {
        m_cacheDirty = true;
        m_cache.reset();
        return;
    }
    // Only the part on the target is built: bounds from -20 to 79 on a target 64 wide become 0 to
    // 63. Since that cut depends on the target, its size is remembered and a different one forces
    // a rebuild.
    const int left = std::max(m_bounds.GetLeft(), 0), top = std::max(m_bounds.GetTop(), 0);
    const int right = std::min(m_bounds.GetRight(), tw - 1), bottom = std::min(m_bounds.GetBottom(), th - 1);
    if (left != m_bounds.GetLeft() || top != m_bounds.GetTop() || right != m_bounds.GetRight() ||
        bottom != m_bounds.GetBottom())
        m_clippedFor = {tw, th};
    m_cacheRect = CRect::FromEdges(left, top, right, bottom);

    const int cw = m_cacheRect.GetWidth(), ch = m_cacheRect.GetHeight();
    // A buffer of the right size and depth is reused. One that is the surface itself must be
    // replaced, or the transformation would write into its own source.
    if (!m_cache || m_cache == m_surface || m_cache->GetWidth() != cw || m_cache->GetHeight() != ch ||
        m_cache->GetPixelBits() != m_surface->GetPixelBits()) {
        auto cache = std::make_shared<CSurface>();
        // Init returns nonzero on failure; without a cache OnRender draws nothing.
        if (cache->Init(cw, ch, m_surface->GetPixelBits(), 0)) {
            m_cache.reset();
            return;
        }
        m_cache = std::move(cache);
    }
    m_surface->Lock();
    if (m_mask) m_mask->Lock();
    m_cache->Lock();
    CTransformJob job;
    job.dst = m_cache->GetLine(0);
    job.dstPitch = m_cache->GetPitch();
    job.width = cw;
    job.height = ch;
    job.src = m_surface->GetLine(0);
    job.srcPitch = m_surface->GetPitch();
    job.mask = m_mask ? m_mask->GetLine(0) : nullptr;
    job.maskPitch = m_mask ? m_mask->GetPitch() : 0;
    job.srcOpaque = m_surface->GetPixelBits() == PIXEL_BITS_24;
    // The left and top edges tell the job where the cache's first pixel lies on the target, so a
    // cut cache still reads the matching image pixels.
    SetSourceGeometry(job, m_inverse, left, top, GetClip(), m_surface->GetWidth(), m_surface->GetHeight());
    job.smooth = smooth;
    // Sized before its address is passed on, since the job writes one span per cache row through
    // that pointer.
    m_cacheSpans.assign(size_t(ch), CRowSpan{});
    job.spans = m_cacheSpans.data();
    if (job.dst && job.src && (!m_mask || job.mask)) TransformImage(job);
    m_cache->Update();
    m_cache->Unlock();
    if (m_mask) m_mask->UnlockRead();
    m_surface->UnlockRead();
}

void CLayer::OnRender(const CMatrix2D& world, float alpha, int changes) {
    if (!m_surface) return;
    BuildCache(world, changes, true);
    if (!m_cache || !m_renderer) return;
    std::shared_ptr<ISurface> target = m_renderer->GetRenderTarget();
    if (!target || target->GetBytesPerPixel() != 4) return;
    // Pixel alpha counts for 32-bit surfaces and masked images; a 24-bit surface without a mask is
    // drawn as opaque.
    const bool withAlpha = m_mask || m_surface->GetPixelBits() == PIXEL_BITS_32;
    // A one-byte surface has no colour to draw (and its rows are too short
    // for four-byte blending), whatever the mode.
    if (m_surface->GetPixelBits() == PIXEL_BITS_8 && !m_mask) return;
    // A shared surface can hang over the target's edges, so the cut is made here for both kinds of
    // cache. A rectangle starting at -5 is drawn from target column 0 and cache column 5.
    const int left = std::max(m_cacheRect.GetLeft(), 0), top = std::max(m_cacheRect.GetTop(), 0);
    const int right = std::min(m_cacheRect.GetRight(), target->GetWidth() - 1);
    const int bottom = std::min(m_cacheRect.GetBottom(), target->GetHeight() - 1);
    // The cache may be smaller than the rectangle when the surface is used
    // directly and the clip changed since; never read past it.
    const int maxRight = m_cacheRect.GetLeft() + m_cache->GetWidth() - 1;
    const int maxBottom = m_cacheRect.GetTop() + m_cache->GetHeight() - 1;
    const int r = std::min(right, maxRight), b = std::min(bottom, maxBottom);
    if (r < left || b < top) return;
    const int opacity = LayerOpacity(alpha);
    const int mode = GetLayerMode();
    target->Lock();
    m_cache->Lock();
    // Spans are used only for a separately built cache with one span per row; a shared surface is
    // drawn over its full width.
    const bool spans = m_cacheSpans.size() == size_t(m_cache->GetHeight()) && m_cache != m_surface;
    for (int y = top; y <= b; ++y) {
        const int row = y - m_cacheRect.GetTop();
        uint8_t* d = target->GetLine(y);
        const uint8_t* s = m_cache->GetLine(row);
        if (!d || !s) break;
        int from = left, to = r;
        if (spans) {
            // Spans count from the cache's left edge and their end is exclusive. With the
            // rectangle at 10, begin 3 and end 8 give target columns 13 to 17.
            from = std::max(from, m_cacheRect.GetLeft() + m_cacheSpans[size_t(row)].begin);
            to = std::min(to, m_cacheRect.GetLeft() + m_cacheSpans[size_t(row)].end - 1);
            if (to < from) continue;
        }
        BlendRow(d + size_t(from) * 4, s + size_t(from - m_cacheRect.GetLeft()) * 4, to - from + 1, mode, withAlpha,
                 opacity, uint32_t(m_colorKey));
    }
    // The cache may be the surface itself: reading it is no change.
    m_cache->UnlockRead();
    target->Unlock();
}

}  // namespace velmora
