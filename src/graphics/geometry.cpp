/*
 * Implements the inclusive integer rectangle and the hit tests and area of float polygons. The
 * rectangle's setters rebuild the whole value through FromSize or FromEdges, so size and edges
 * cannot drift apart.
 */
#include "graphics/geometry.h"

#include <cmath>
#include <cstddef>

namespace velmora {

// Edges are inclusive: left 10 and width 5 give right 14. A width of 0 gives right = left - 1.
CRect CRect::FromSize(int left, int top, int width, int height) {
    CRect r;
    r.m_left = left;
    r.m_top = top;
    r.m_width = width;
    r.m_height = height;
    r.m_right = left + width - 1;
    r.m_bottom = top + height - 1;
    return r;
}

CRect CRect::FromEdges(int left, int top, int right, int bottom) {
    return FromSize(left, top, right - left + 1, bottom - top + 1);
}

void CRect::MoveLeft(int left) { *this = FromSize(left, m_top, m_width, m_height); }
void CRect::MoveTop(int top) { *this = FromSize(m_left, top, m_width, m_height); }
void CRect::SetLeftKeepRight(int left) { *this = FromEdges(left, m_top, m_right, m_bottom); }
void CRect::SetTopKeepBottom(int top) { *this = FromEdges(m_left, top, m_right, m_bottom); }
void CRect::SetRightKeepLeft(int right) { *this = FromEdges(m_left, m_top, right, m_bottom); }
void CRect::SetBottomKeepTop(int bottom) { *this = FromEdges(m_left, m_top, m_right, bottom); }
void CRect::SetWidth(int width) { *this = FromSize(m_left, m_top, width, m_height); }
void CRect::SetHeight(int height) { *this = FromSize(m_left, m_top, m_width, height); }

bool CRect::operator==(const CRect& o) const {
    return m_left == o.m_left && m_top == o.m_top && m_right == o.m_right && m_bottom == o.m_bottom;
}

namespace {
// The cross product is zero on the line through a and b; its tolerance grows with the segment's
// length. The bounds test then rejects points beyond the ends, and reduces a zero-length edge to
// its single point.
bool OnSegment(const CPointF& a, const CPointF& b, float x, float y) {
    const float cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    const float scale = std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + 1.0f;
    if (std::fabs(cross) > 1e-4f * scale) return false;
    return x >= std::fmin(a.x, b.x) - 1e-4f && x <= std::fmax(a.x, b.x) + 1e-4f && y >= std::fmin(a.y, b.y) - 1e-4f &&
           y <= std::fmax(a.y, b.y) + 1e-4f;
}
}  // namespace

bool PolygonContains(const CPolygon& polygon, float x, float y) {
    const size_t n = polygon.size();
    if (n < 3) return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const CPointF& a = polygon[i];
        const CPointF& b = polygon[j];
        if (OnSegment(a, b, x, y)) return true;
        // Counting one end as above and the other as not makes a ray through a shared vertex count
        // properly, and skips horizontal edges, so the division below never sees a zero height.
        if ((a.y > y) != (b.y > y)) {
            const float cx = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < cx) inside = !inside;
        }
    }
    return inside;
}

bool PolygonsContain(const CPolygonList& polygons, float x, float y) {
    for (const CPolygon& p : polygons)
        if (PolygonContains(p, x, y)) return true;
    return false;
}

float PolygonArea(const CPolygon& polygon) {
    float sum = 0;
    const size_t n = polygon.size();
    for (size_t i = 0; i + 1 < n; ++i) sum += polygon[i].x * polygon[i + 1].y - polygon[i + 1].x * polygon[i].y;
    // Adds the closing edge only when the first vertex is not repeated last. The square (0,0),
    // (2,0), (2,2), (0,2) sums to 8, giving area 4.
    if (n > 2 && (polygon.front().x != polygon.back().x || polygon.front().y != polygon.back().y))
        sum += polygon.back().x * polygon.front().y - polygon.front().x * polygon.back().y;
    return sum / 2;
}

}  // namespace velmora
