/*
 * Passes variable access, the waits for input and dialog, resuming, time and encoding on to the
 * engine, holding no state but a reference to it.
 */
#include "engine/widget_host.h"

#include "engine/velmora.h"

namespace velmora {

CVelmoraVariables& CWidgetHost::Variables() { return m_engine.Variables(); }

void CWidgetHost::WaitForInput() { m_engine.SetStatus(STATUS_WAITING); }

void CWidgetHost::WaitForDialog() { m_engine.SetStatus(STATUS_DIALOG); }

void CWidgetHost::Resume() { m_engine.Resume(); }

uint32_t CWidgetHost::Now() const { return m_engine.Now(); }

int CWidgetHost::Encoding() const { return m_engine.Encoding(); }

}  // namespace velmora
