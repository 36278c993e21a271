/*
 * Builds a modal dialog out of rectangles, text lines and an optional text field, and turns input
 * into one answer. Open computes the size, creates the parts back to front and marks the dialog
 * open as its last step. Poll, called once a frame, does nothing until then; a click, Enter or
 * Escape leads to Finish, which closes the dialog and calls the handler. OnRender draws the parts
 * in the order they were stored.
 */
#include "ui/dialog.h"

#include <algorithm>

#include "platform/key_state.h"

namespace velmora {

namespace {
// Poll ignores Enter until more than this has passed since options.now, in the same unit.
constexpr uint32_t kEnterDelay = 500;
}  // namespace

// Lengths are in bytes. The loop runs one step past the end so that the last line is measured too.
// A 30-byte line followed by a 5-byte one gives n = 30 and 2 lines, so 320 by 100; an empty
// message gives 240 by 80.
void DialogClientSize(std::string_view message, bool textField, int& width, int& height) {
    size_t lines = 1, longest = 0, start = 0;
    for (size_t i = 0; i <= message.size(); ++i) {
        if (i == message.size() || message[i] == '\n') {
            longest = std::max(longest, i - start);
            start = i + 1;
            if (i < message.size()) ++lines;
        }
    }
    size_t n = 22;
    if (!textField) n = std::max(n, longest);
    // Beyond any screen: the caller clamps to the game picture.
    n = std::min<size_t>(n, 100000);
    lines = std::min<size_t>(lines, 100000);
    width = int(n) * 10 + 20;
    height = int(lines) * 20 + 60;
}

// Returns true on failure, and adds parts only when all three exist. The face is inset by one
// pixel and drawn over the border, which leaves a one-pixel outline.
bool CDialog::AddButton(const CRect& rect, std::string_view label) {
    auto border = MakeRectangle(m_services, rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(),
                                CTextField::kBorder);
    auto face = MakeRectangle(m_services, rect.GetLeft() + 1, rect.GetTop() + 1, rect.GetWidth() - 2,
                              rect.GetHeight() - 2, kButton);
    auto text =
        MakeTextLine(m_services, rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(), 16, 0x000000, 1);
    if (!border || !face || !text) return true;
    ShowText(*text, label);
    CentreLine(*text, rect.GetTop(), rect.GetHeight());
    m_parts.insert(m_parts.end(), {border, face, text});
    return false;
}

bool CDialog::Open(const SOptions& options, ResultHandler handler) {
    // Drops a dialog that is still open without calling its handler.
    Close();
    m_handler = std::move(handler);
    m_textField = options.textField;
    m_openedAt = options.now;
    int w = 0, h = 0;
    DialogClientSize(options.message, options.textField, w, h);
    // The panel with its caption fits the game picture.
    w = std::min(w, options.gameWidth);
    h = std::min(h, options.gameHeight - kCaptionHeight);
    // From a height of 60 up, the body height h - 60 below cannot become negative.
    if (w < 120 || h < 60) return true;
    const int left = (options.gameWidth - w) / 2;
    // top is the client area's edge, below the caption: with a game height of 600 and h = 80 the
    // caption starts at 250 and the client at 270.
    const int top = std::max(0, (options.gameHeight - h - kCaptionHeight) / 2) + kCaptionHeight;
    m_client = CRect::FromSize(left, top, w, h);
    auto frame = MakeRectangle(m_services, left - 1, top - kCaptionHeight - 1, w + 2, h + kCaptionHeight + 2, kFrame);
    auto caption = MakeRectangle(m_services, left, top - kCaptionHeight, w, kCaptionHeight, kCaption);
    auto face = MakeRectangle(m_services, left, top, w, h, kFace);
    auto title = MakeTextLine(m_services, left + 4, top - kCaptionHeight, w - 8, kCaptionHeight, 14, 0xFFFFFF, 0);
    if (!frame || !caption || !face || !title) return true;
    ShowText(*title, options.title);
    CentreLine(*title, top - kCaptionHeight, kCaptionHeight);
    // Drawing order: the frame is one pixel larger on each side and has to lie under the rest.
    m_parts = {frame, caption, face, title};
    // The message, or the field (the message then only sets the height).
    const CRect body = CRect::FromSize(left + 10, top + 10, w - 20, h - 60);
    if (options.textField) {
        m_field = std::make_shared<CTextField>(m_services, options.maxChars);
        if (m_field->Open(body.GetLeft(), body.GetTop(), body.GetWidth(), std::min(body.GetHeight(), 30), "")) {
            m_field.reset();
            return true;
        }
        m_parts.push_back(m_field);
    } else if (body.GetHeight() > 0) {
        auto message =
            MakeTextLine(m_services, body.GetLeft(), body.GetTop(), body.GetWidth(), body.GetHeight(), 16, 0x000000, 0);
        if (!message) return true;
        CFontProperty property = message->GetFontProperty();
        property.spaceMiddle = 4;
        message->SetFontProperty(property);
        message->ClearPage();
        std::string_view rest = options.message;
        // An empty message still passes once. A "\r\n" break loses its "\r", and an empty line in
        // the middle still causes a NewLine.
        for (bool first = true; !rest.empty() || first; first = false) {
            const size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!first) message->NewLine();
            if (!line.empty()) message->AddText(line);
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        message->FinishShow();
        m_parts.push_back(message);
    }
    const int buttonY = top + h - 40;
    if (options.withCancel) {
        // Each button is centred in its half: with w = 240, OK starts at left + 10 and Cancel at
        // left + 130.
        m_ok = CRect::FromSize(left + (w / 2 - 100) / 2, buttonY, 100, 30);
        m_cancel = CRect::FromSize(left + w / 2 + (w / 2 - 100) / 2, buttonY, 100, 30);
        if (AddButton(m_ok, "OK") || AddButton(m_cancel, "Cancel")) return true;
    } else {
        m_ok = CRect::FromSize(left + (w - 100) / 2, buttonY, 100, 30);
        m_cancel = CRect();
        if (AddButton(m_ok, "OK")) return true;
    }
    platform::ClearTextEvents();
    platform::SetTextInputActive(options.textField);
    m_open = true;
    return false;
}

void CDialog::Close() {
    // Text input is switched off only if this dialog was open, so the Close at the start of Open
    // leaves another user's input alone.
    if (m_open) platform::SetTextInputActive(false);
    m_open = false;
    m_parts.clear();
    m_field.reset();
}

// The order matters: the text is read before Close drops the field, and the handler is moved out
// and called last, so it may open this dialog again without being overwritten or having the new
// dialog closed.
void CDialog::Finish(int result) {
    const std::string text = m_field ? m_field->GetText() : std::string();
    ResultHandler handler = std::move(m_handler);
    m_handler = nullptr;
    Close();
    if (handler) handler(result, text);
}

void CDialog::Poll(const CKeyEdges& keys, const std::vector<platform::STextEvent>& events, int pointerX, int pointerY,
                   uint32_t now) {
    if (!m_open) return;
    bool enter = keys.IsPressed(platform::VK_RETURN);
    bool escape = keys.IsPressed(platform::VK_ESCAPE);
    if (m_field) {
        const CTextField::SPollResult typed = m_field->Poll(keys, events);
        // Enter and Escape that end a composition are the input method's.
        enter = typed.enter;
        escape = typed.escape;
    }
    if (keys.IsPressed(platform::VK_LBUTTON)) {
        auto inside = [&](const CRect& r) {
            // The width test keeps an absent Cancel button from taking clicks.
            return r.GetWidth() > 0 && pointerX >= r.GetLeft() && pointerX <= r.GetRight() && pointerY >= r.GetTop() &&
                   pointerY <= r.GetBottom();
        };
        if (inside(m_ok)) return Finish(1);
        if (inside(m_cancel)) return Finish(0);
    }
    // Unsigned subtraction stays right when the clock wraps: opened at 0xFFFFFF00 and polled at
    // 0x100 gives 512, which is past the delay.
    if (enter && now - m_openedAt > kEnterDelay) return Finish(1);
    if (escape) return Finish(0);
}

void CDialog::OnRender(const CMatrix2D& world, float alpha, int) {
    for (const auto& part : m_parts) part->Render(world, alpha);
}

}  // namespace velmora
