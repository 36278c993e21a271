// The modal dialog, drawn by the engine above everything: a captioned
// panel centred in the game picture with its message (or a text field),
// OK and, when asked, Cancel. Enter answers OK, Escape Cancel; the
// buttons take clicks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/geometry.h"
#include "layer/display_object.h"
#include "ui/key_edges.h"
#include "ui/text_field.h"
#include "ui/widget_drawing.h"

namespace velmora {

class CDialog : public CDisplayObject {
public:
    // result 1 for OK, 0 for Cancel; text in the script's encoding.
    using ResultHandler = std::function<void(int result, const std::string& text)>;

    struct SOptions {
        int gameWidth = 0, gameHeight = 0;
        std::string title;  // script encoding
        std::string message;
        bool withCancel = false;
        bool textField = false;
        // Characters the field takes; 0: bounded by bytes only.
        size_t maxChars = 0;
        uint32_t now = 0;
    };

    explicit CDialog(SWidgetServices services) : m_services(std::move(services)) {}

    // True on failure; nothing is shown then.
    [[nodiscard]] bool Open(const SOptions& options, ResultHandler handler);
    bool IsOpen() const { return m_open; }
    // One frame: keys, typing and clicks (pointer in stage coordinates).
    void Poll(const CKeyEdges& keys, const std::vector<platform::STextEvent>& events, int pointerX, int pointerY,
              uint32_t now);
    // Closes without an answer.
    void Close();

    // Client area (stage coordinates) and the buttons, for tests and clicks.
    const CRect& ClientRect() const { return m_client; }
    const CRect& OkRect() const { return m_ok; }
    const CRect& CancelRect() const { return m_cancel; }

    void OnRender(const CMatrix2D& world, float alpha, int changes) override;

    static constexpr int kCaptionHeight = 20;
    static constexpr uint32_t kFrame = 0xFF203050;
    static constexpr uint32_t kCaption = 0xFF3060A0;
    static constexpr uint32_t kFace = 0xFFD4D0C8;
    static constexpr uint32_t kButton = 0xFFECECEC;

private:
    void Finish(int result);
    bool AddButton(const CRect& rect, std::string_view label);

    SWidgetServices m_services;
    ResultHandler m_handler;
    bool m_open = false;
    bool m_textField = false;
    uint32_t m_openedAt = 0;
    CRect m_client, m_ok, m_cancel;
    std::vector<std::shared_ptr<IDisplayObject>> m_parts;
    std::shared_ptr<CTextField> m_field;
};

// The dialog's client size for a message: n characters wide (22, or the
// longest line's bytes unless in text-field mode) by its lines.
void DialogClientSize(std::string_view message, bool textField, int& width, int& height);

}  // namespace velmora
