/*
 * Shows a track and a thumb and turns mouse drags into integer values. Setup checks the
 * parameters, loads both images and works out the travel, which is the track's length less the
 * thumb's. OnInput follows the button and converts the mouse to the slider's coordinates, and Drag
 * places the thumb and passes the value to the handler. The value itself is not stored; it is
 * computed from the thumb's offset at each step.
 */
#include "ui/ui_slider.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/key_state.h"

namespace velmora {

namespace {

// Null both for a missing key and for a value of another type, so Setup treats the two alike.
template <typename T>
const T* Find(const CUISlider::ParameterMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : std::any_cast<T>(&it->second);
}

int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

CUISlider::CUISlider(ILayerFactory& layers, ISurfaceFactory& surfaces, CGraphicLoaders& loaders)
    : m_surfaceFactory(surfaces),
      m_loaders(loaders),
      m_background(layers.CreateLayer()),
      m_controller(layers.CreateLayer()) {}

int CUISlider::OffsetOf(int value) const {
    // A track without travel or a slider without range keeps the thumb at
    // the start rather than dividing by zero.
    if (m_range == 0 || m_travel <= 0) return 0;
    // The product is formed in 64 bits. With minimum 0, range 100 and travel 200, value 25 lies at
    // offset 50.
    return ClampToInt((int64_t{value} - m_minimum) * m_travel / m_range);
}

int CUISlider::ValueAt(int offset) const {
    if (m_travel <= 0) return m_minimum;
    // Division drops the fraction: with range 100 and travel 200, offsets 50 and 51 both give 25,
    // and offset 200 gives the full 100. A negative range counts down along the track.
    return ClampToInt(m_minimum + int64_t{offset} * m_range / m_travel);
}

bool CUISlider::Setup(const ParameterMap& parameters) {
    // Only the key's presence counts, not its number; with both keys given the slider is
    // horizontal.
    if (parameters.count("width"))
        m_vertical = false;
    else if (parameters.count("height"))
        m_vertical = true;
    else
        return true;
    const int* x = Find<int>(parameters, "x");
    const int* y = Find<int>(parameters, "y");
    const std::string* backgroundPath = Find<std::string>(parameters, "background_path");
    const std::string* controllerPath = Find<std::string>(parameters, "controller_path");
    const int* varMin = Find<int>(parameters, "var_min");
    const int* varMax = Find<int>(parameters, "var_max");
    const int* varNow = Find<int>(parameters, "var_now");
    const SlideHandler* onSlide = Find<SlideHandler>(parameters, "onslide");
    if (!x || !y || !backgroundPath || !controllerPath || !varMin || !varMax || !varNow || !onSlide) return true;
    if (!m_background || !m_controller) return true;
    m_minimum = *varMin;
    // Subtracted in 64 bits, as the limits may lie further apart than an int can hold.
    m_range = ClampToInt(int64_t{*varMax} - *varMin);
    m_onSlide = *onSlide;

    std::shared_ptr<ISurface> track = m_surfaceFactory.CreateSurface();
    if (!track || m_loaders.LoadFile(*track, *backgroundPath)) return true;
    m_background->SetX(*x);
    m_background->SetY(*y);
    m_background->SetSurface(track);
    std::shared_ptr<ISurface> thumb = m_surfaceFactory.CreateSurface();
    if (!thumb || m_loaders.LoadFile(*thumb, *controllerPath)) return true;
    m_controller->SetSurface(thumb);

    // The travel has to be set before OffsetOf, which scales by it, and after both surfaces, which
    // give the layers their sizes. A track of 220 and a thumb of 20 leave 200.
    if (m_vertical) {
        m_travel = m_background->GetHeight() - m_controller->GetHeight();
        m_controller->SetX(*x);
        m_controller->SetY(ClampToInt(int64_t{*y} + OffsetOf(*varNow)));
    } else {
        m_travel = m_background->GetWidth() - m_controller->GetWidth();
        m_controller->SetX(ClampToInt(int64_t{*x} + OffsetOf(*varNow)));
        m_controller->SetY(*y);
    }
    return false;
}

void CUISlider::OnInput(const CMatrix2D& world, float, int) {
    CInput& input = m_input ? *m_input : CInput::Instance();
    // Letting go ends the drag wherever the mouse is.
    if (!input.IsDown(platform::VK_LBUTTON)) {
        m_dragging = false;
        return;
    }
    const CInput::Point mouse = input.GetClientMousePosition();
    CMatrix2D inverse = world;
    inverse.Invert();
    float lx = 0, ly = 0;
    // Adding a half takes the centre of the mouse's pixel.
    inverse.TransformPoint(float(mouse.x) + 0.5f, float(mouse.y) + 0.5f, lx, ly);
    // Half the thumb is taken off so that its middle, not its leading edge, follows the mouse.
    if (m_vertical)
        ly -= float(m_controller->GetHeight() / 2);
    else
        lx -= float(m_controller->GetWidth() / 2);
    if (!m_dragging) {
        // A press anywhere on the track starts a drag, judged on the point
        // shifted by half the thumb.
        if (input.IsPressed(platform::VK_LBUTTON) && float(m_background->GetX()) <= lx &&
            lx <= float(m_background->GetRight()) && float(m_background->GetY()) <= ly &&
            ly <= float(m_background->GetBottom()))
            m_dragging = true;
        // The press only starts the drag; the thumb follows from the next call on, if the button
        // is still down.
        return;
    }
    Drag(m_vertical ? ly : lx);
}

void CUISlider::Drag(float pointer) {
    // A mouse held still does not call the handler again.
    if (pointer == m_lastPointer) return;
    m_lastPointer = pointer;
    const int start = m_vertical ? m_background->GetY() : m_background->GetX();
    const int travel = std::max(m_travel, 0);
    // The end of the track stands for a pointer beyond it. With start 10 and travel 200, pointer
    // 300 gives 210, 60.7 gives 60 and 3 gives 10.
    int position = start + travel;
    if (float(start) <= pointer && pointer < float(int64_t{start} + travel))
        position = static_cast<int>(std::floor(pointer));
    else if (pointer < float(start))
        position = start;
    if (m_vertical)
        m_controller->SetY(position);
    else
        m_controller->SetX(position);
    if (m_onSlide) m_onSlide(ValueAt(position - start));
}

void CUISlider::OnRender(const CMatrix2D& world, float alpha, int) {
    m_background->Render(world, alpha);
    m_controller->Render(world, alpha);
}

}  // namespace velmora
