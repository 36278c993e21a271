// The debug server's connection: variables, the call trace and the
// variable dump on GET, Lua on POST.
#pragma once

#include <memory>

#include "net/debug_host.h"
#include "net/http_actor.h"

namespace velmora {

class CDebugActor : public CHttpActor {
public:
    CDebugActor(int socket, std::string peer, IDebugHost& host) : CHttpActor(socket, std::move(peer)), m_host(host) {}

protected:
    void OnGet(const std::string& uri) override;
    void OnPost(const std::string& uri, std::string_view body) override;

private:
    IDebugHost& m_host;
};

class CDebugActorFactory : public CActorFactory {
public:
    explicit CDebugActorFactory(IDebugHost& host) : m_host(host) {}
    std::unique_ptr<CActor> Create(int socket, const std::string& peer) override;

private:
    IDebugHost& m_host;
};

// The variable dump: the store's own variables in name order as a JSON
// object, one per line.
std::string DumpDebugVariables(const CVelmoraVariables& variables, int encoding);

}  // namespace velmora
