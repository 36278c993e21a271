// Numbered input roles (decide, cancel, hide, backlog, skip...), each bound
// to a set of keys and optionally to a wheel direction.
#pragma once

#include <map>
#include <set>

#include "file/archive.h"
#include "input/input.h"

namespace velmora {

// The engine's input roles. Scripts name them by number in `keyconfig`.
enum EKeyRole : int {
    ROLE_DECIDE = 0,           // end a click wait, cut text and fades short
    ROLE_RCLICK = 1,           // open the right-click routine
    ROLE_RCLICK_LEAVE = 2,     // leave it
    ROLE_HIDE = 3,             // hide the message windows
    ROLE_SHOW = 4,             // show them again
    ROLE_BACKLOG = 5,          // open the backlog
    ROLE_BACKLOG_CLOSE = 6,    // close it
    ROLE_BACKLOG_BACK = 7,     // scroll it back
    ROLE_BACKLOG_FORWARD = 8,  // scroll it forward
    ROLE_AUTOMODE_ON = 9,
    ROLE_AUTOMODE_OFF_BY_CLICK = 10,  // auto mode off while "stop by click" is on
    ROLE_AUTOMODE_OFF = 11,           // auto mode off while it is off
    ROLE_COMMANDSKIP_ON = 12,
    ROLE_COMMANDSKIP_OFF = 13,
    ROLE_CONTROLSKIP = 14,  // held
};

class CKeyConfig {
public:
    explicit CKeyConfig(CInput& input) : m_input(&input) {}
    virtual ~CKeyConfig() = default;

    // 136 and 137 bind the wheel; any other code joins the role's key set.
    void Bind(int role, int key);
    void ClearRole(int role);
    void ClearAll();
    bool IsHeld(int role);
    bool IsTriggered(int role);

    const std::map<int, std::set<int>>& GetKeys() const { return m_keys; }
    void SetKeys(std::map<int, std::set<int>> keys) { m_keys = std::move(keys); }

protected:
    // Whether test (a CInput query) holds for a key or wheel direction of role.
    bool AnyBound(int role, bool (CInput::*test)(int));

    CInput* m_input;
    std::map<int, std::set<int>> m_keys;
    std::map<int, bool> m_wheelUp;
    std::map<int, bool> m_wheelDown;
};

// The engine's configuration: savable, and Alt+Enter never counts as a key
// of the game (it toggles full screen).
class CVelmoraKeyConfig : public CKeyConfig, public ISerializable {
public:
    using CKeyConfig::CKeyConfig;

    bool IsTriggered(int role);
    // The default roles of the engine.
    void InstallDefaults();

    // Id 1: the key sets; wheel flags are not saved, and loading leaves them.
    void Save(CArchive& archive) const override;
    void Load(CArchive& archive) override;
};

}  // namespace velmora
