// The developer's view into a running game: the debug HTTP server, the
// debugger link that carries the log, and the tags debug, debugprint and
// debugreload.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "net/debug_host.h"
#include "net/process_communication.h"
#include "net/server_socket.h"
#include "script/tag_handler.h"

namespace velmora {

class CDebugSystem {
public:
    explicit CDebugSystem(IDebugHost& host, std::string linkName = kLinkName);
    ~CDebugSystem();
    CDebugSystem(const CDebugSystem&) = delete;
    CDebugSystem& operator=(const CDebugSystem&) = delete;

    void Attach(const TagRegistrar& registrar);
    // The name of the link opened from now on.
    void SetLinkName(std::string name) { m_linkName = std::move(name); }

    // Starts the server when the port is in 1024 … 49151 and none runs yet;
    // it listens from the next Poll. address: dotted IPv4 to bind.
    void StartServer(int port, const std::string& address);
    const CServerSocket* Server() const { return m_server.get(); }

    // Opens the link to a running debugger unless one is open.
    void OpenLink();
    bool HasLink() const { return m_link && m_link->IsValid(); }
    // One frame's log text for the link; without one, the last
    // kMaxKeptLog bytes are kept and sent when a link opens.
    void SendLog(std::string_view text);
    // The link and the server, once per frame.
    void Poll();
    // The engine ends: the last log text, then "EXIT", waiting a little for
    // the debugger to take them.
    void Shutdown(std::string_view lastLog);
    // debugreload: scripts loaded again, and the warning shown.
    void Reload();

    static constexpr const char* kLinkName = "Velmora_Debug";
    static constexpr size_t kMaxKeptLog = size_t{1} << 20;
    // How long the engine's end waits for the debugger to read the rest.
    static constexpr int kShutdownWait = 2000;

private:
    void SendMessage(std::string_view text);
    // Cuts the kept log to its last kMaxKeptLog bytes, at a line start.
    void TrimKept();

    IDebugHost& m_host;
    std::string m_linkName;
    std::unique_ptr<CServerSocket> m_server;
    std::unique_ptr<CProcessCommunication> m_link;
    std::string m_kept;
};

}  // namespace velmora
