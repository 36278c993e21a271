#include "input/key_config.h"

#include <initializer_list>

#include "platform/key_state.h"

namespace velmora {

void CKeyConfig::Bind(int role, int key) {
    if (key == CInput::kWheelUp)
        wheel_up_[role] = true;
    else if (key == CInput::kWheelDown)
        wheel_down_[role] = true;
    else
        keys_[role].insert(key);
}

void CKeyConfig::ClearRole(int role) {
    keys_[role].clear();
    wheel_up_[role] = false;
    wheel_down_[role] = false;
}

void CKeyConfig::ClearAll() {
    keys_.clear();
    wheel_up_.clear();
    wheel_down_.clear();
}

bool CKeyConfig::AnyBound(int role, bool (CInput::*test)(int)) {
    bool result = false;
    // Both wheel tests run so a role bound to both directions consumes both.
    auto up = wheel_up_.find(role);
    if (up != wheel_up_.end() && up->second && (input_->*test)(CInput::kWheelUp)) result = true;
    auto down = wheel_down_.find(role);
    if (down != wheel_down_.end() && down->second && (input_->*test)(CInput::kWheelDown)) result = true;
    if (result) return true;
    auto keys = keys_.find(role);
    if (keys == keys_.end()) return false;
    for (int key : keys->second)
        if ((input_->*test)(key)) return true;
    return false;
}

bool CKeyConfig::IsHeld(int role) { return AnyBound(role, &CInput::IsDown); }

bool CKeyConfig::IsTriggered(int role) { return AnyBound(role, &CInput::IsPressed); }

bool CVelmoraKeyConfig::IsTriggered(int role) {
    if (!CKeyConfig::IsTriggered(role)) return false;
    auto keys = keys_.find(role);
    if (keys != keys_.end() && keys->second.count(platform::VK_RETURN) && input_->IsDown(platform::VK_MENU) &&
        input_->IsPressed(platform::VK_RETURN))
        return false;
    return true;
}

void CVelmoraKeyConfig::InstallDefaults() {
    ClearAll();
    const std::initializer_list<int> kShowAgain = {1, 137, 13, 2, 27, 8, 32, 136, 38, 40, 65, 16, 17};
    auto bind = [this](int role, std::initializer_list<int> keys) {
        for (int key : keys) Bind(role, key);
    };
    bind(0, {1, 137, 13});
    bind(1, {2, 27});
    bind(2, {2, 27, 8});
    bind(3, {32, 8});
    bind(4, kShowAgain);
    bind(5, {136, 38});
    bind(6, {2, 27, 8});
    bind(7, {136, 38});
    bind(8, {137, 40});
    bind(9, {65});
    bind(10, kShowAgain);
    bind(11, {2, 27, 8, 32, 136, 38, 65, 16, 17});
    bind(12, {16});
    bind(13, kShowAgain);
    bind(14, {17});
}

void CVelmoraKeyConfig::Save(CArchive& archive) const { archive.Write(1, keys_); }

void CVelmoraKeyConfig::Load(CArchive& archive) {
    std::map<int, std::set<int>> keys;
    if (archive.Read(1, keys)) return;
    keys_ = std::move(keys);
}

}  // namespace velmora
