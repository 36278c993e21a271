// The single-line text field, drawn by the engine in the game picture: a
// white box with the text, the selection in another colour, the input
// method's composition underlined and a caret. Typing comes from the
// platform's text events, the editing keys from the key table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layer/display_object.h"
#include "platform/text_input.h"
#include "ui/edit_text.h"
#include "ui/key_edges.h"
#include "ui/widget_drawing.h"

namespace velmora {

class CTextField : public CDisplayObject {
public:
    // maxChars 0: bounded by bytes only.
    CTextField(SWidgetServices services, size_t maxChars);

    // Places the box at (x, y, width, height) in stage coordinates; a
    // non-empty text replaces what is typed. True on failure.
    [[nodiscard]] bool Open(int x, int y, int width, int height, std::string_view text);
    int GetX() const override { return m_x; }
    int GetY() const override { return m_y; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    // The text in the script's encoding.
    std::string GetText() const { return m_edit.Text(); }
    const CEditText& Edit() const { return m_edit; }

    struct SPollResult {
        bool changed = false;
        bool enter = false;
        bool escape = false;
    };
    // One frame of typing and editing keys.
    SPollResult Poll(const CKeyEdges& keys, const std::vector<platform::STextEvent>& events);

    void OnRender(const CMatrix2D& world, float alpha, int changes) override;

    static constexpr uint32_t kBorder = 0xFF404040;
    static constexpr uint32_t kBackground = 0xFFFFFFFF;
    static constexpr uint32_t kTextColour = 0x000000;
    static constexpr uint32_t kSelectedColour = 0x0050E0;

private:
    void Redraw();

    SWidgetServices m_services;
    CEditText m_edit;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    std::shared_ptr<ILayer> m_border;
    std::shared_ptr<ILayer> m_background;
    std::shared_ptr<CTextLayer> m_text;
    bool m_dirty = true;
};

}  // namespace velmora
