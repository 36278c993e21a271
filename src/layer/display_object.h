// The common display-object implementation: position, anchor, rotation,
// scales, mirroring, opacity, clip and blend mode, with change flags that let
// an unchanged frame reuse the world matrix and the drawn content.
#pragma once

#include "graphics/display_object.h"
#include "layer/picture_change.h"

namespace velmora {

class CDisplayObject : public virtual IDisplayObject {
public:
    CDisplayObject() = default;
    CDisplayObject(const CDisplayObject&) = default;
    CDisplayObject& operator=(const CDisplayObject&) = default;

    int GetX() const override { return m_x; }
    int GetY() const override { return m_y; }
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    int GetRight() const override { return GetWidth() ? m_x + GetWidth() - 1 : 0; }
    int GetBottom() const override { return GetHeight() ? m_y + GetHeight() - 1 : 0; }
    std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
    void ProcessInput(const CMatrix2D& matrix, float alpha) override { Draw(matrix, alpha, false); }
    void Render(const CMatrix2D& matrix, float alpha) override { Draw(matrix, alpha, true); }
    int GetAlpha() const override { return m_alpha; }
    int GetAnchorX() const override { return m_anchorX; }
    int GetAnchorY() const override { return m_anchorY; }
    int GetXScale() const override { return m_xScale; }
    int GetYScale() const override { return m_yScale; }
    int GetRotate() const override { return m_rotate; }
    bool GetReverseX() const override { return m_reverseX; }
    bool GetReverseY() const override { return m_reverseY; }
    CRect GetClip() const override { return m_clip; }
    int GetLayerMode() const override { return m_layerMode; }
    bool IsVisible() const override { return m_visible; }
    int GetPendingChanges() const override;
    // Only a plain object (which draws nothing) answers here.
    bool TakePictureChange() override;
    void SetX(int x) override;
    void SetY(int y) override;
    void SetAlpha(int alpha) override;
    void SetAnchorX(int x) override;
    void SetAnchorY(int y) override;
    void SetXScale(int scale) override;
    void SetYScale(int scale) override;
    void SetRotate(int degrees) override;
    void SetReverseX(bool reverse) override;
    void SetReverseY(bool reverse) override;
    void SetClip(const CRect& clip) override;
    void SetLayerMode(int mode) override;
    void SetVisible(bool visible) override;
    void CollectOutline(const CMatrix2D& matrix, CPolygonList& polygons, bool matrixIsFinal) override;

    // Post-multiplies the local transformation onto matrix.
    virtual void ApplyTransform(CMatrix2D& matrix) const;
    virtual void Draw(const CMatrix2D& parent, float parentAlpha, bool renderPass);
    virtual void UpdateWorldMatrix();
    virtual void OnInput(const CMatrix2D& world, float alpha, int changes) {}
    virtual void OnRender(const CMatrix2D& world, float alpha, int changes) {}

    int GetChangeFlags() const { return m_changes; }
    const CMatrix2D& GetWorldMatrix() const { return m_world; }

protected:
    void AddChanges(int bits) {
        m_changes |= bits;
        m_picture.Set();
    }
    // Sets a property; a new value marks what it invalidates.
    template <typename T>
    void Change(T& field, T value, int bits) {
        if (field == value) return;
        field = value;
        m_changes |= bits;
        m_picture.Set();
    }
    void ClearChanges(int bits) { m_changes &= ~bits; }
    void MarkPictureChanged() { m_picture.Set(); }
    // The object's own properties changed since last asked.
    bool TakeOwnPictureChange() { return m_picture.Take(); }

private:
    int m_x = 0, m_y = 0;
    int m_alpha = 255;
    int m_anchorX = 0, m_anchorY = 0;
    int m_xScale = 0x10000, m_yScale = 0x10000;
    int m_rotate = 0;
    bool m_reverseX = false, m_reverseY = false;
    CRect m_clip;
    int m_layerMode = LAYER_MODE_NORMAL;
    bool m_visible = true;
    int m_changes = CHANGE_MATRIX | CHANGE_CONTENT;
    CMatrix2D m_world;
    CMatrix2D m_parent;
    CPictureMark m_picture;
};

// Appends the closed quadrilateral of a w x h object under matrix.
void AppendQuad(const CMatrix2D& matrix, int width, int height, CPolygonList& polygons);

}  // namespace velmora
