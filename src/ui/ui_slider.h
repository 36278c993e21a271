// A slider: a track image and a thumb image the player drags with the left
// button; every drag step hands the new value to the slide handler. Kept by
// the stage outside the layer tree, at (0, 0), so the images' positions are
// stage coordinates.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "graphics/graphic_loader.h"
#include "input/input.h"
#include "layer/display_object.h"

namespace velmora {

class CUISlider : public CDisplayObject {
public:
    // "x", "y", "width", "height", "var_min", "var_max", "var_now" (int),
    // "background_path", "controller_path" (std::string), "onslide"
    // (SlideHandler).
    using ParameterMap = std::map<std::string, std::any>;
    using SlideHandler = std::function<void(int)>;

    // The factories and loaders must outlive the slider.
    CUISlider(ILayerFactory& layers, ISurfaceFactory& surfaces, CGraphicLoaders& loaders);

    // True on failure: a key missing, an image that does not load.
    [[nodiscard]] virtual bool Setup(const ParameterMap& parameters);

    void OnInput(const CMatrix2D& world, float alpha, int changes) override;
    void OnRender(const CMatrix2D& world, float alpha, int changes) override;

    // Null: the process-wide input object.
    void SetInput(CInput* input) { m_input = input; }
    bool IsVertical() const { return m_vertical; }
    int GetTravel() const { return m_travel; }
    const std::shared_ptr<ILayer>& GetBackground() const { return m_background; }
    const std::shared_ptr<ILayer>& GetController() const { return m_controller; }

private:
    // The thumb's offset along the track for a value.
    int OffsetOf(int value) const;
    // The value for the thumb's offset along the track.
    int ValueAt(int offset) const;
    void Drag(float pointer);

    ISurfaceFactory& m_surfaceFactory;
    CGraphicLoaders& m_loaders;
    bool m_vertical = false;
    std::shared_ptr<ILayer> m_background;
    std::shared_ptr<ILayer> m_controller;
    int m_travel = 0;
    int m_minimum = 0;
    int m_range = 0;
    SlideHandler m_onSlide;
    bool m_dragging = false;
    float m_lastPointer = 0.0f;
    CInput* m_input = nullptr;
};

}  // namespace velmora
