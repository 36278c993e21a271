// Keys as the widgets read them: straight from the platform's key table,
// because the input object stands still while the modal dialog is open.
#pragma once

#include <array>
#include <cstddef>

namespace velmora {

class CKeyEdges {
public:
    // Once per frame.
    void Update();
    bool IsDown(int code) const { return Valid(code) && m_held[size_t(code)] > 0; }
    // Down in this frame and not in the last.
    bool IsPressed(int code) const { return Valid(code) && m_held[size_t(code)] == 1; }
    // Pressed, or held long enough to repeat in this frame.
    bool IsRepeated(int code) const;

private:
    static bool Valid(int code) { return code >= 0 && code < 256; }
    // Frames each key has been down; 0 when up.
    std::array<int, 256> m_held{};
};

}  // namespace velmora
