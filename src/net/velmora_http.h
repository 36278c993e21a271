// The engine's HTTP helper and the tags `httpget`, `httppost` and `unison`.
// At most one script request runs at a time; the engine polls it once per
// frame while the executor waits (status 8).
#pragma once

#include <memory>
#include <string>

#include "net/http_host.h"
#include "net/http_transfer.h"
#include "script/script_block.h"
#include "script/tag_handler.h"

namespace velmora {

class CVelmoraHttp {
public:
    CVelmoraHttp();
    ~CVelmoraHttp();
    CVelmoraHttp(const CVelmoraHttp&) = delete;
    CVelmoraHttp& operator=(const CVelmoraHttp&) = delete;

    // Registers the tags; host must outlive this object.
    void Attach(IHttpHost& host, const TagRegistrar& registrar);
    // Starts the request of an `httpget` (post false) or `httppost` tag.
    // True when a request is already running (nothing happens then).
    bool Start(const CScriptBlock& tag, bool post);
    // One step of the running request; true when the script may go on.
    bool Update();
    // Drops a running request without storing anything.
    void Reset() { m_transfer.reset(); }
    bool IsRunning() const { return m_transfer != nullptr; }

private:
    // Stores the outcome under the tag's varname_code and varname_data,
    // drops the request and performs the tag as an event action.
    void Finish(const SHttpResult& result);
    std::string PostBody(const CScriptBlock& tag, std::map<std::string, std::string>& headers);
    void RunUnison(const CScriptBlock& block);

    IHttpHost* m_host = nullptr;
    std::unique_ptr<CHttpTransfer> m_transfer;
    CScriptBlock m_tag;
};

}  // namespace velmora
