// Typing into the current message layer: the typed text, the input
// method's composition underlined, then a caret "_" (the platform gives
// no candidate list).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_input.h"
#include "text/text_layer.h"
#include "ui/edit_text.h"
#include "ui/key_edges.h"

namespace velmora {

class CIme {
public:
    explicit CIme(int encoding) : m_edit(encoding) {}

    // text: the default, in the script's encoding.
    void Open(std::weak_ptr<CTextLayer> target, std::string_view text);
    std::string GetText() const { return m_edit.Text(); }
    void SetChangeHandler(std::function<void(const std::string&)> handler) { m_onChange = std::move(handler); }
    void SetEnterHandler(std::function<void()> handler) { m_onEnter = std::move(handler); }
    // One frame of typing; Enter finishes.
    void Poll(const CKeyEdges& keys, const std::vector<platform::STextEvent>& events);
    bool IsDone() const { return m_done; }
    void Redraw();

private:
    std::weak_ptr<CTextLayer> m_target;
    CEditText m_edit;
    std::function<void(const std::string&)> m_onChange;
    std::function<void()> m_onEnter;
    bool m_done = false;
};

}  // namespace velmora
