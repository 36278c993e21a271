// 2x3 affine matrix (a, b, tx, c, d, ty) in single precision. Every operation
// snaps near-zero entries to exactly 0 so that a layer whose rotation and
// scale have returned to their defaults is a pure translation again.
#pragma once

namespace velmora {

class CMatrix2D {
public:
    static constexpr float kEpsilon = 1.1920929e-7f;

    CMatrix2D() = default;
    CMatrix2D(float a, float b, float tx, float c, float d, float ty)
        : m_a(a), m_b(b), m_tx(tx), m_c(c), m_d(d), m_ty(ty) {}

    void Translate(float dx, float dy);
    void Scale(float sx, float sy);
    void Rotate(float radians);
    // A singular matrix is left unchanged.
    void Invert();
    void TransformPoint(float x, float y, float& outX, float& outY) const;

    bool operator==(const CMatrix2D& other) const;
    bool SameLinearPart(const CMatrix2D& other) const;
    bool HasLinearPart() const { return m_a != 1.0f || m_b != 0.0f || m_c != 0.0f || m_d != 1.0f; }
    float Determinant() const { return m_a * m_d - m_b * m_c; }

    float A() const { return m_a; }
    float B() const { return m_b; }
    float Tx() const { return m_tx; }
    float C() const { return m_c; }
    float D() const { return m_d; }
    float Ty() const { return m_ty; }

private:
    void Snap();

    float m_a = 1, m_b = 0, m_tx = 0, m_c = 0, m_d = 1, m_ty = 0;
};

}  // namespace velmora
