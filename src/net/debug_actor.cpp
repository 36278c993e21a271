/*
 * Answers debug requests by the path of the URI: the first component picks the action, the second
 * names a variable or a Lua function. CDebugActorFactory makes a CDebugActor for a socket, and the
 * HTTP base class parses the request and then calls OnGet or OnPost. Both read from or run through
 * the shared IDebugHost and answer with SendResponse.
 */
#include "net/debug_actor.h"

#include <vector>

#include "script/json_string.h"

namespace velmora {

namespace {

// The URI without its leading character, split at "/".
std::vector<std::string> Components(const std::string& uri) {
    std::vector<std::string> parts;
    if (uri.empty()) return parts;
    size_t start = 1;
    while (true) {
        const size_t slash = uri.find('/', start);
        // "/var/f.x" gives "var" and "f.x"; "/" gives one empty part. start never passes the end
        // of the string, so substr cannot throw.
        parts.push_back(uri.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string Component(const std::vector<std::string>& parts, size_t index) {
    return index < parts.size() ? parts[index] : std::string();
}

}  // namespace

std::string DumpDebugVariables(const CVelmoraVariables& variables, int encoding) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : variables.All()) {
        if (!first) out += ',';
        first = false;
        out += "\n\t";
        AppendJsonString(out, name, encoding);
        out += ": ";
        AppendJsonString(out, value.ToString(), encoding);
    }
    out += "\n}\n";
    return out;
}

void CDebugActor::OnGet(const std::string& uri) {
    const std::vector<std::string> parts = Components(uri);
    const std::string first = Component(parts, 0);
    std::string body;
    if (first == "var") {
        const CVariant* value = m_host.Variables().Find(Component(parts, 1));
        body = value ? value->ToString() : "undefined";
    } else if (first == "trace") {
        body = m_host.Trace();
    } else {
        // Any other path, "/" included, gets the whole dump.
        body = DumpDebugVariables(m_host.Variables(), m_host.Encoding());
    }
    SendResponse("200", body, false);
}

void CDebugActor::OnPost(const std::string& uri, std::string_view body) {
    const std::vector<std::string> parts = Components(uri);
    std::string answer;
    // A POST to "/lua/a.b" runs the body and then calls a.b; "/lua" alone passes an empty function
    // name.
    if (Component(parts, 0) == "lua") {
        if (body.empty())
            answer = "Invalid POST body.";
        else
            answer = m_host.RunLua(body, Component(parts, 1));
    }
    SendResponse("200", answer, false);
}

// Actors hold the host by reference, so it must outlive them.
std::unique_ptr<CActor> CDebugActorFactory::Create(int socket, const std::string& peer) {
    return std::make_unique<CDebugActor>(socket, peer, m_host);
}

}  // namespace velmora
