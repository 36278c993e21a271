/*
 * Connects the engine to two debugging channels, an HTTP server and a message link to a debugger,
 * and registers the tags that control them. Log text goes straight to an open link; until there is
 * one it collects in m_kept, which OpenLink sends first. Poll has to run regularly to drive both
 * channels. Shutdown says goodbye over the link at the end.
 */
#include "net/debug_system.h"

#include "base/log.h"
#include "net/debug_actor.h"

namespace velmora {

namespace {

const char* const kReloadTitle = "デバッグ";
const char* const kReloadText =
    "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
    "スクリプトを編集した場合は、\n実行位置がずれることによって、\n異常な動作になることがあります。";

constexpr int kLowestPort = 1024;
constexpr int kHighestPort = 49151;

}  // namespace

CDebugSystem::CDebugSystem(IDebugHost& host, std::string linkName) : m_host(host), m_linkName(std::move(linkName)) {}

CDebugSystem::~CDebugSystem() = default;

// The handlers capture this, so the object must outlive their registration.
void CDebugSystem::Attach(const TagRegistrar& registrar) {
    registrar("debug", [this](CScriptBlock& block, bool) {
        if (block.Has("mode")) m_host.SetDebugMode(block.GetInt("mode", 0));
        if (block.Has("level")) m_host.SetDebugLevel(block.GetInt("level", 0));
        // Read after the mode is set, so a tag with mode=2 opens the link at once. A tag that
        // gives only a level also opens it if the mode is already 2.
        if (m_host.DebugMode() == 2) OpenLink();
    });
    registrar("debugprint", [this](CScriptBlock& block, bool) {
        std::string where = m_host.Where(block);
        // Where ends in ": "; the line reads "file(line): tag data".
        Log(block.GetInt("level", 0), "%s%s %s", where.c_str(), m_host.ToUtf8(block.name).c_str(),
            m_host.ToUtf8(block.Get("data")).c_str());
    });
    registrar("debugreload", [this](CScriptBlock&, bool) { Reload(); });
}

void CDebugSystem::StartServer(int port, const std::string& address) {
    // The range check also ensures that the port fits the uint16_t cast below.
    if (m_server || port < kLowestPort || port > kHighestPort) return;
    const std::string bind = address.empty() ? "127.0.0.1" : address;
    if (bind != "127.0.0.1")
        Log(0, "debug server: listening on %s:%d, reachable from other machines; it runs Lua from any request",
            bind.c_str(), port);
    m_server = std::make_unique<CServerSocket>(std::make_shared<CDebugActorFactory>(m_host),
                                               static_cast<uint16_t>(port), bind);
}

void CDebugSystem::OpenLink() {
    if (HasLink()) return;
    m_link = std::make_unique<CProcessCommunication>(m_linkName, 0);
    // With no debugger to talk to, the kept text stays for the next attempt.
    if (!m_link->IsValid() || m_kept.empty()) return;
    TrimKept();
    std::string kept;
    kept.swap(m_kept);
    SendMessage(kept);
}

// Needs a non-null m_link, which callers check first. The added zero byte ends the message, so
// "EXIT" goes out as five bytes.
void CDebugSystem::SendMessage(std::string_view text) {
    std::string message(text);
    message += '\0';
    (void)m_link->Send(message);
}

void CDebugSystem::SendLog(std::string_view text) {
    if (text.empty()) return;
    if (HasLink()) {
        SendMessage(text);
        return;
    }
    m_kept += text;
    // Trimmed in large steps, so that a long run of lines costs no more
    // than copying each once.
    if (m_kept.size() > 2 * kMaxKeptLog) TrimKept();
}

void CDebugSystem::TrimKept() {
    if (m_kept.size() <= kMaxKeptLog) return;
    // Keep whole lines of the newest text.
    size_t cut = m_kept.size() - kMaxKeptLog;
    // The search starts one byte before the cut, so a cut already at a line start stays put. With
    // cut 10, a newline at 9 keeps 10 and one at 14 moves it to 15. If no later line starts, the
    // text is cut mid-line.
    const size_t lineEnd = m_kept.find('\n', cut - 1);
    if (lineEnd != std::string::npos && lineEnd + 1 < m_kept.size()) cut = lineEnd + 1;
    m_kept.erase(0, cut);
}

void CDebugSystem::Poll() {
    if (m_link) (void)m_link->Poll();
    if (m_server) m_server->Poll();
}

void CDebugSystem::Shutdown(std::string_view lastLog) {
    if (!HasLink()) return;
    if (!lastLog.empty()) SendMessage(lastLog);
    // Sent as its own message after the log, so the debugger gets the last lines before the end
    // signal.
    SendMessage("EXIT");
    (void)m_link->Flush(kShutdownWait);
}

void CDebugSystem::Reload() {
    m_host.ReloadScripts();
    m_host.ShowMessage(kReloadTitle, kReloadText);
}

}  // namespace velmora
