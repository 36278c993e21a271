// What a display object needs to tell whether its picture may have changed
// since it was last asked.
#pragma once

#include <cstddef>
#include <typeinfo>
#include <utility>
#include <vector>

#include "graphics/display_object.h"

namespace velmora {

// A class answers for the picture it draws itself: a subclass, which may
// draw more, counts as changing on every frame unless it answers too.
template <class Own>
bool IsExactly(const Own& object) {
    return typeid(object) == typeid(Own);
}

// Set by every change of what is drawn; a copy starts set, since nobody has
// seen it drawn yet.
class CPictureMark {
public:
    CPictureMark() = default;
    CPictureMark(const CPictureMark&) {}
    CPictureMark& operator=(const CPictureMark&) {
        m_changed = true;
        return *this;
    }
    ~CPictureMark() = default;

    void Set() { m_changed = true; }
    bool Take() { return std::exchange(m_changed, false); }

private:
    bool m_changed = true;
};

// The parts a composite drew, in drawing order, when last asked: a part
// added, removed, replaced or moved in the order shows as a change.
class CDrawnList {
public:
    void Begin() {
        m_next = 0;
        m_changed = false;
    }
    void Add(const void* part) {
        if (m_next < m_parts.size() && m_parts[m_next] == part) {
            ++m_next;
            return;
        }
        m_changed = true;
        m_parts.resize(m_next);
        m_parts.push_back(part);
        ++m_next;
    }
    // Adds the part and asks it for its change (a null part draws nothing).
    void Ask(IDisplayObject* part) {
        Add(part);
        if (part && part->TakePictureChange()) m_changed = true;
    }
    // True when the parts added since Begin differ from the last list, or
    // one that was asked changed.
    bool End() {
        if (m_next != m_parts.size()) {
            m_changed = true;
            m_parts.resize(m_next);
        }
        return m_changed;
    }

private:
    std::vector<const void*> m_parts;
    size_t m_next = 0;
    bool m_changed = false;
};

}  // namespace velmora
