// The signature every tag handler has, and how a subsystem hands its
// handlers to the engine's tag table.
#pragma once

#include <functional>
#include <string>

#include "script/script_block.h"

namespace velmora {

// internal: the block is replayed by the engine itself (not traced, not
// filtered). Handlers may change the block they get.
using TagHandler = std::function<void(CScriptBlock& block, bool internal)>;
using TagRegistrar = std::function<void(const std::string& name, TagHandler handler)>;

}  // namespace velmora
