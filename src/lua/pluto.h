// The pluto module: pluto.persist(permanents, value) -> string and
// pluto.unpersist(permanents, string) -> value. Values keep their shape:
// cycles and shared references, metatables, and Lua functions with their
// upvalues (shared upvalues stay shared). C functions, userdata and threads
// go only through the permanents table (value -> key when persisting, key
// -> value when unpersisting). A damaged string raises a Lua error.
#pragma once

struct lua_State;

namespace velmora {

// Sets the global table pluto.
void OpenPluto(lua_State* L);

// The two functions, as Lua calls them.
int PlutoPersist(lua_State* L);
int PlutoUnpersist(lua_State* L);

}  // namespace velmora
