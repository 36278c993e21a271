// The engine as the HTTP tags see it; the engine implements it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "script/script_block.h"
#include "script/velmora_variables.h"

namespace velmora {

class IHttpHost {
public:
    virtual ~IHttpHost() = default;

    // "script(line): " for messages about a block.
    virtual std::string Where(const CScriptBlock& block) const = 0;
    // Script text as UTF-8 for the log.
    virtual std::string ToUtf8(std::string_view text) const = 0;
    // UTF-8 text in the script encoding, for texts scripts read.
    virtual std::string FromUtf8(std::string_view text) const = 0;
    virtual CVelmoraVariables& Variables() = 0;
    // The executor waits for the request (status 8).
    virtual void WaitForRequest() = 0;
    // Performs the tag as an event action (its file, label, call, handler).
    virtual void RunEventAction(const CScriptBlock& action) = 0;
    // Largest response body kept in memory, in bytes.
    virtual size_t MemoryLimit() const = 0;
    // Certificates the game trusts for https:// besides the system's (a
    // PEM file); empty when none.
    virtual std::string CaFile() const = 0;
};

}  // namespace velmora
