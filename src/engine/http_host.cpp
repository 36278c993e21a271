/*
 * Serves the HTTP tags by passing their calls to the engine. The two settings are read from the
 * dynamic variables on each call, so a change applies to the next request for them.
 */
#include "engine/http_host.h"

#include "engine/velmora.h"
#include "platform/charset.h"
#include "platform/dynamic_variables.h"

namespace velmora {

std::string CHttpHost::Where(const CScriptBlock& block) const { return m_engine.Where(block); }

std::string CHttpHost::ToUtf8(std::string_view text) const { return m_engine.ToUtf8(text); }

// Encoding 2 takes the UTF-8 bytes unchanged.
std::string CHttpHost::FromUtf8(std::string_view text) const {
    if (m_engine.Encoding() == 2) return std::string(text);
    return platform::ConvertCharsetLenient(text, "UTF-8", platform::CharsetName(m_engine.Encoding()));
}

CVelmoraVariables& CHttpHost::Variables() { return m_engine.Variables(); }

// The executor polls isHttpDone in this status.
void CHttpHost::WaitForRequest() { m_engine.SetStatus(STATUS_HTTP); }

void CHttpHost::RunEventAction(const CScriptBlock& action) { m_engine.RunEventAction(action); }

size_t CHttpHost::MemoryLimit() const {
    // HTTP_BODY_LIMIT of system.ini, in MiB.
    CDynamicVariables& config = CDynamicVariables::Instance();
    // A missing, zero or negative value gives 64. The cast precedes the shift, since 2048 MiB
    // would overflow an int.
    const int mib = config.Has("ini.HttpBodyLimit") ? config.GetInt("ini.HttpBodyLimit") : 64;
    return static_cast<size_t>(mib > 0 ? mib : 64) << 20;
}

std::string CHttpHost::CaFile() const {
    // HTTP_CA_FILE of system.ini, relative to the game folder.
    CDynamicVariables& config = CDynamicVariables::Instance();
    std::string path = config.Has("ini.HttpCaFile") ? config.GetString("ini.HttpCaFile") : std::string();
    // An empty path stays empty and an absolute one is kept.
    if (path.empty() || path.front() == '/') return path;
    return config.GetString("GameDataPath") + "/" + path;
}

}  // namespace velmora
