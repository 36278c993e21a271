/*
 * Maps numbered roles to keys and answers whether a role is held or triggered by asking CInput
 * about its bindings. Wheel codes live as flags apart from the key sets, and AnyBound runs one
 * CInput query over both.
 */
#include "input/key_config.h"

#include <initializer_list>

#include "platform/key_state.h"

namespace velmora {

void CKeyConfig::Bind(int role, int key) {
    if (key == CInput::kWheelUp)
        m_wheelUp[role] = true;
    else if (key == CInput::kWheelDown)
        m_wheelDown[role] = true;
    else
        m_keys[role].insert(key);
}

void CKeyConfig::ClearRole(int role) {
    m_keys[role].clear();
    m_wheelUp[role] = false;
    m_wheelDown[role] = false;
}

void CKeyConfig::ClearAll() {
    m_keys.clear();
    m_wheelUp.clear();
    m_wheelDown.clear();
}

bool CKeyConfig::AnyBound(int role, bool (CInput::*test)(int)) {
    bool result = false;
    // Both wheel tests run so a role bound to both directions consumes both.
    auto up = m_wheelUp.find(role);
    if (up != m_wheelUp.end() && up->second && (m_input->*test)(CInput::kWheelUp)) result = true;
    auto down = m_wheelDown.find(role);
    if (down != m_wheelDown.end() && down->second && (m_input->*test)(CInput::kWheelDown)) result = true;
    // The keys can be left out once the wheel has answered: unlike a wheel step, a key press is
    // not used up by a query.
    if (result) return true;
    auto keys = m_keys.find(role);
    if (keys == m_keys.end()) return false;
    for (int key : keys->second)
        if ((m_input->*test)(key)) return true;
    return false;
}

bool CKeyConfig::IsHeld(int role) { return AnyBound(role, &CInput::IsDown); }

bool CKeyConfig::IsTriggered(int role) { return AnyBound(role, &CInput::IsPressed); }

// Hides the base version, which is not virtual, so a call through CKeyConfig skips the Alt+Enter
// test. Asking for Enter a second time works because CInput uses up wheel steps but not keys.
bool CVelmoraKeyConfig::IsTriggered(int role) {
    if (!CKeyConfig::IsTriggered(role)) return false;
    auto keys = m_keys.find(role);
    if (keys != m_keys.end() && keys->second.count(platform::VK_RETURN) && m_input->IsDown(platform::VK_MENU) &&
        m_input->IsPressed(platform::VK_RETURN))
        return false;
    return true;
}

void CVelmoraKeyConfig::InstallDefaults() {
    // Defaults replace earlier bindings, wheel flags included; Bind alone would add to them.
    ClearAll();
    const std::initializer_list<int> kShowAgain = {1, 137, 13, 2, 27, 8, 32, 136, 38, 40, 65, 16, 17};
    auto bind = [this](int role, std::initializer_list<int> keys) {
        for (int key : keys) Bind(role, key);
    };
    bind(ROLE_DECIDE, {1, 137, 13});
    bind(ROLE_RCLICK, {2, 27});
    bind(ROLE_RCLICK_LEAVE, {2, 27, 8});
    bind(ROLE_HIDE, {32, 8});
    bind(ROLE_SHOW, kShowAgain);
    bind(ROLE_BACKLOG, {136, 38});
    bind(ROLE_BACKLOG_CLOSE, {2, 27, 8});
    bind(ROLE_BACKLOG_BACK, {136, 38});
    bind(ROLE_BACKLOG_FORWARD, {137, 40});
    bind(ROLE_AUTOMODE_ON, {65});
    bind(ROLE_AUTOMODE_OFF_BY_CLICK, kShowAgain);
    // Unlike kShowAgain, this list lacks 1, 137, 13 and 40, so a left click or Enter does not
    // trigger this role.
    bind(ROLE_AUTOMODE_OFF, {2, 27, 8, 32, 136, 38, 65, 16, 17});
    bind(ROLE_COMMANDSKIP_ON, {16});
    bind(ROLE_COMMANDSKIP_OFF, kShowAgain);
    bind(ROLE_CONTROLSKIP, {17});
}

void CVelmoraKeyConfig::Save(CArchive& archive) const { archive.Write(1, m_keys); }

void CVelmoraKeyConfig::Load(CArchive& archive) {
    // Reading into a local first means that a failed read leaves the current bindings in place.
    std::map<int, std::set<int>> keys;
    if (archive.Read(1, keys)) return;
    m_keys = std::move(keys);
}

}  // namespace velmora
