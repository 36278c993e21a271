// The engine's side of the widget tags: variables and the waits of typed
// input and of the dialog.
#pragma once

#include "ui/widget_host.h"

namespace velmora {

class CVelmora;

class CWidgetHost : public IWidgetHost {
public:
    explicit CWidgetHost(CVelmora& engine) : m_engine(engine) {}
    CVelmoraVariables& Variables() override;
    void WaitForInput() override;
    void WaitForDialog() override;
    void Resume() override;
    uint32_t Now() const override;
    int Encoding() const override;

private:
    CVelmora& m_engine;
};

}  // namespace velmora
