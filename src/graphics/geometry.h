// Integer geometry shared by surfaces, display objects and the layer tree,
// plus the float polygons that describe layer outlines on screen.
#pragma once

#include <vector>

namespace velmora {

class IPoint {
public:
    virtual ~IPoint() = default;
    virtual int GetX() const = 0;
    virtual int GetY() const = 0;
};

class ISize {
public:
    virtual ~ISize() = default;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
};

class IRect : public IPoint, public ISize {
public:
    virtual int GetRight() const = 0;
    virtual int GetBottom() const = 0;
};

class CPoint : public IPoint {
public:
    CPoint() = default;
    CPoint(int x, int y) : m_x(x), m_y(y) {}
    int GetX() const override { return m_x; }
    int GetY() const override { return m_y; }
    void SetX(int x) { m_x = x; }
    void SetY(int y) { m_y = y; }
    bool operator==(const CPoint& other) const { return m_x == other.m_x && m_y == other.m_y; }

private:
    int m_x = 0;
    int m_y = 0;
};

// Keeps both the (left, top, width, height) and the inclusive
// (left, top, right, bottom) forms in step: right = left + width - 1.
class CRect : public IRect {
public:
    CRect() = default;
    static CRect FromSize(int left, int top, int width, int height);
    static CRect FromEdges(int left, int top, int right, int bottom);

    int GetX() const override { return m_left; }
    int GetY() const override { return m_top; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetRight() const override { return m_right; }
    int GetBottom() const override { return m_bottom; }
    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }

    // Moving keeps the size; the Keep variants pin the opposite edge instead.
    void MoveLeft(int left);
    void MoveTop(int top);
    void SetLeftKeepRight(int left);
    void SetTopKeepBottom(int top);
    void SetRightKeepLeft(int right);
    void SetBottomKeepTop(int bottom);
    void SetWidth(int width);
    void SetHeight(int height);

    bool IsEmpty() const { return m_width == 0 || m_height == 0; }
    // Compares left, top, right and bottom only.
    bool operator==(const CRect& other) const;

private:
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0, m_right = 0, m_bottom = 0;
};

struct CPointF {
    float x = 0;
    float y = 0;
};

// A closed polygon in screen coordinates; the first vertex is repeated last.
using CPolygon = std::vector<CPointF>;
using CPolygonList = std::vector<CPolygon>;

// Even-odd rule; points exactly on an edge count as inside.
bool PolygonContains(const CPolygon& polygon, float x, float y);
bool PolygonsContain(const CPolygonList& polygons, float x, float y);
// Signed area (positive when the vertices run clockwise on a y-down screen).
float PolygonArea(const CPolygon& polygon);

}  // namespace velmora
