/*
 * Affine arithmetic on points as x' = a*x + b*y + tx and y' = c*x + d*y + ty. Translate, Scale and
 * Rotate multiply on the right, so the latest call acts on a point first.
 */
#include "graphics/matrix2d.h"

#include <cmath>

namespace velmora {

namespace {
void SnapValue(float& v) {
    if (std::fabs(v) < CMatrix2D::kEpsilon) v = 0.0f;
}
bool Near(float x, float y) { return std::fabs(x - y) < CMatrix2D::kEpsilon; }
}  // namespace

void CMatrix2D::Snap() {
    SnapValue(m_a);
    SnapValue(m_b);
    SnapValue(m_tx);
    SnapValue(m_c);
    SnapValue(m_d);
    SnapValue(m_ty);
}

void CMatrix2D::Translate(float dx, float dy) {
    // The offset passes through the linear part: after Scale(2, 2), Translate(5, 0) adds 10 to tx.
    m_tx += m_a * dx + m_b * dy;
    m_ty += m_c * dx + m_d * dy;
    Snap();
}

void CMatrix2D::Scale(float sx, float sy) {
    m_a *= sx;
    m_b *= sy;
    m_c *= sx;
    m_d *= sy;
    Snap();
}

void CMatrix2D::Rotate(float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Locals are needed because each result uses old entries. A quarter turn of the identity gives
    // a = 0, b = -1, c = 1, d = 0, taking (1, 0) to (0, 1).
    const float a = m_a * c + m_b * s;
    const float b = m_b * c - m_a * s;
    const float cc = m_c * c + m_d * s;
    const float d = m_d * c - m_c * s;
    m_a = a;
    m_b = b;
    m_c = cc;
    m_d = d;
    Snap();
}

void CMatrix2D::Invert() {
    const float det = Determinant();
    if (det == 0.0f) return;
    const float i = 1.0f / det;
    const float a = m_a, b = m_b, c = m_c, d = m_d, tx = m_tx, ty = m_ty;
    // For a scale of 2 with tx = 10, det is 4 and the new tx is -20 / 4 = -5.
    m_tx = (b * ty - d * tx) * i;
    m_ty = (c * tx - a * ty) * i;
    m_b = -b * i;
    m_c = -c * i;
    m_a = d * i;
    m_d = a * i;
    Snap();
}

void CMatrix2D::TransformPoint(float x, float y, float& outX, float& outY) const {
    outX = m_a * x + m_b * y + m_tx;
    outY = m_c * x + m_d * y + m_ty;
}

bool CMatrix2D::operator==(const CMatrix2D& o) const {
    return SameLinearPart(o) && Near(m_tx, o.m_tx) && Near(m_ty, o.m_ty);
}

bool CMatrix2D::SameLinearPart(const CMatrix2D& o) const {
    return Near(m_a, o.m_a) && Near(m_b, o.m_b) && Near(m_c, o.m_c) && Near(m_d, o.m_d);
}

}  // namespace velmora
