/*
 * Keeps an object's placement and appearance and turns them into a world matrix and an opacity for
 * subclasses to draw with. The setters record what a new value invalidates in change flags, and a
 * separate picture mark notes that the object looks different. Input and render passes both run
 * through Draw, which takes over the parent's matrix, rebuilds the world matrix when flagged and
 * then calls OnInput or OnRender. Each flag is cleared only once the work it stands for has been
 * done.
 */
#include "layer/display_object.h"

namespace velmora {

std::shared_ptr<IDisplayObject> CDisplayObject::Clone(bool copyValues) const {
    return copyValues ? std::make_shared<CDisplayObject>(*this) : std::make_shared<CDisplayObject>();
}

// An object that cannot show reports nothing, but m_changes keeps its bits, so they are reported
// once it can show again.
int CDisplayObject::GetPendingChanges() const {
    return m_visible && m_alpha > 0 && m_xScale > 0 && m_yScale > 0 ? m_changes : 0;
}

// The mark is taken first, so it is cleared for derived types too; a derived type without its own
// override reports a change on each call.
bool CDisplayObject::TakePictureChange() { return TakeOwnPictureChange() || !IsExactly<CDisplayObject>(*this); }

void CDisplayObject::SetAlpha(int alpha) {
    if (alpha == m_alpha) return;
    m_alpha = alpha;
    m_picture.Set();
}

void CDisplayObject::SetVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    m_picture.Set();
}

void CDisplayObject::SetX(int x) { Change(m_x, x, CHANGE_MATRIX); }
void CDisplayObject::SetY(int y) { Change(m_y, y, CHANGE_MATRIX); }
void CDisplayObject::SetAnchorX(int x) { Change(m_anchorX, x, CHANGE_MATRIX); }
void CDisplayObject::SetAnchorY(int y) { Change(m_anchorY, y, CHANGE_MATRIX); }
void CDisplayObject::SetXScale(int scale) { Change(m_xScale, scale, CHANGE_MATRIX | CHANGE_CONTENT); }
void CDisplayObject::SetYScale(int scale) { Change(m_yScale, scale, CHANGE_MATRIX | CHANGE_CONTENT); }
// The remainder keeps its sign: 720 becomes 0 and -450 becomes -90, so whole turns are no change.
void CDisplayObject::SetRotate(int degrees) { Change(m_rotate, degrees % 360, CHANGE_MATRIX | CHANGE_CONTENT); }
void CDisplayObject::SetReverseX(bool reverse) { Change(m_reverseX, reverse, CHANGE_MATRIX | CHANGE_CONTENT); }
void CDisplayObject::SetReverseY(bool reverse) { Change(m_reverseY, reverse, CHANGE_MATRIX | CHANGE_CONTENT); }

void CDisplayObject::SetClip(const CRect& clip) {
    // Sizes are compared too: an empty clip and a 1 x 1 clip at the origin
    // have the same edges.
    if (clip == m_clip && clip.GetWidth() == m_clip.GetWidth() && clip.GetHeight() == m_clip.GetHeight()) return;
    m_clip = clip;
    m_changes |= CHANGE_CONTENT;
    m_picture.Set();
}

void CDisplayObject::SetLayerMode(int mode) {
    if (mode == m_layerMode) return;
    m_layerMode = mode;
    m_picture.Set();
    if (mode == LAYER_MODE_COLOR_KEY) m_changes |= CHANGE_BLEND;
}

// Each step is post-multiplied, so a point passes through them from last to first. With x 100,
// anchor 10 and a scale of 0x20000 (twice), local x 15 becomes 5, then 10, then 20, then 120.
void CDisplayObject::ApplyTransform(CMatrix2D& m) const {
    m.Translate(float(m_x), float(m_y));
    m.Translate(float(m_anchorX), float(m_anchorY));
    m.Rotate(float(m_rotate) * 3.1415927f / 180.0f);
    m.Scale(float(m_xScale) / 65536.0f, float(m_yScale) / 65536.0f);
    if (m_reverseX) m.Scale(-1.0f, 1.0f);
    if (m_reverseY) m.Scale(1.0f, -1.0f);
    m.Translate(-float(m_anchorX), -float(m_anchorY));
}

void CDisplayObject::UpdateWorldMatrix() {
    m_world = m_parent;
    ApplyTransform(m_world);
    m_changes &= ~CHANGE_MATRIX;
}

void CDisplayObject::Draw(const CMatrix2D& parent, float parentAlpha, bool renderPass) {
    // Leaves before the parent matrix is stored, so a parent move made meanwhile is still noticed
    // once the scale is positive again.
    if (m_xScale < 1 || m_yScale < 1) return;
    // The flags themselves take the parent's move, so that the render pass
    // still rebuilds content after the input pass has seen the new matrix.
    if (!(parent == m_parent)) {
        m_changes |= parent.SameLinearPart(m_parent) ? CHANGE_MATRIX : CHANGE_MATRIX | CHANGE_CONTENT;
        m_parent = parent;
    }
    // Comes before the visibility test, so a hidden object's world matrix stays current.
    if (m_changes & CHANGE_MATRIX) UpdateWorldMatrix();
    if (!m_visible) return;
    const float a = float(m_alpha) * parentAlpha / 255.0f;
    if (!renderPass) {
        OnInput(m_world, a, m_changes);
    } else if (a >= CMatrix2D::kEpsilon) {
        OnRender(m_world, a, m_changes);
        // Reached only after a real render; an input pass or a fully transparent one leaves the
        // content flag set.
        m_changes &= ~CHANGE_CONTENT;
    }
}

void AppendQuad(const CMatrix2D& m, int width, int height, CPolygonList& polygons) {
    const float xs[4] = {0, float(width), float(width), 0};
    const float ys[4] = {0, 0, float(height), float(height)};
    CPolygon quad(5);
    for (int i = 0; i < 4; ++i) m.TransformPoint(xs[i], ys[i], quad[size_t(i)].x, quad[size_t(i)].y);
    // The fifth point repeats the first to close the outline.
    quad[4] = quad[0];
    polygons.push_back(std::move(quad));
}

void CDisplayObject::CollectOutline(const CMatrix2D& matrix, CPolygonList& polygons, bool matrixIsFinal) {
    const int w = GetWidth(), h = GetHeight();
    if (w == 0 || h == 0) return;
    CMatrix2D m = matrix;
    if (!matrixIsFinal) ApplyTransform(m);
    AppendQuad(m, w, h, polygons);
}

}  // namespace velmora
