/*
 * Finds which functions are tied together by shared upvalues, counts how often each upvalue is
 * used, and registers the module's two functions. Both helpers read the same id lists and skip ids
 * not below upvalueCount, which keeps their array accesses in range.
 */
#include "lua/pluto.h"

#include <numeric>

#include <lua.hpp>

#include "lua/pluto_format.h"

namespace velmora {

namespace pluto {

// A union-find over function indexes. With the id lists {0}, {0, 1} and {2}, the second function
// joins the first through id 0, giving groups 0, 0 and 2; group numbers are thus not consecutive.
std::vector<uint32_t> GroupFunctions(std::span<const std::vector<uint32_t>> upvalueIds, uint32_t upvalueCount) {
    std::vector<uint32_t> parent(upvalueIds.size());
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&parent](uint32_t f) {
        while (parent[f] != f) f = parent[f] = parent[parent[f]];
        return f;
    };
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> firstUser(upvalueCount, kNone);
    for (uint32_t f = 0; f < upvalueIds.size(); ++f) {
        for (uint32_t id : upvalueIds[f]) {
            if (id >= upvalueCount) continue;
            if (firstUser[id] == kNone)
                firstUser[id] = f;
            else
                parent[find(f)] = find(firstUser[id]);
        }
    }
    std::vector<uint32_t> groups(upvalueIds.size());
    for (uint32_t f = 0; f < upvalueIds.size(); ++f) groups[f] = find(f);
    return groups;
}

std::vector<uint32_t> CountUpvalueUses(std::span<const std::vector<uint32_t>> upvalueIds, uint32_t upvalueCount) {
    std::vector<uint32_t> uses(upvalueCount, 0);
    for (const std::vector<uint32_t>& ids : upvalueIds)
        for (uint32_t id : ids)
            if (id < upvalueCount) ++uses[id];
    return uses;
}

}  // namespace pluto

void OpenPluto(lua_State* L) {
    static const luaL_Reg kFunctions[] = {{"persist", PlutoPersist}, {"unpersist", PlutoUnpersist}, {nullptr, nullptr}};
    luaL_register(L, "pluto", kFunctions);
    // luaL_register leaves the module table on the stack.
    lua_pop(L, 1);
}

}  // namespace velmora
