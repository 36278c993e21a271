// The layout of a pluto string, shared by its writer and its reader.
//
//   "VPL" 1            magic and version
//   u32 checksum       CRC-32 of everything after it
//   u32 upvalues       number of distinct upvalues
//   u32 functions      then per function: u32 size, its dumped bytecode,
//                      u8 upvalue count, and a u32 upvalue id per upvalue
//   value              the persisted value
//   value * upvalues   each upvalue's value, by id
//
// All integers little-endian. A value is a tag byte and its payload.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora::pluto {

inline constexpr char kMagic[4] = {'V', 'P', 'L', 1};
inline constexpr size_t kHeaderSize = 8;

enum ETag : uint8_t {
    TAG_NIL = 0,  // also ends a table's pairs
    TAG_FALSE = 1,
    TAG_TRUE = 2,
    TAG_NUMBER = 3,     // 8 bytes, IEEE double
    TAG_STRING = 4,     // u32 size, bytes
    TAG_TABLE = 5,      // metatable value, key/value pairs, TAG_NIL
    TAG_TABLE_REF = 6,  // u32 index of an earlier table
    TAG_FUNCTION = 7,   // u32 index into the functions
    TAG_PERMANENT = 8,  // the key value (nil, boolean, number or string)
};

// Values nest at most this deep (tables in tables, upvalues of functions).
inline constexpr int kMaxDepth = 200;

// Closures that share upvalues are rebuilt together; one such group may
// share at most this many upvalues (those that only one closure holds do
// not count).
inline constexpr size_t kMaxGroupUpvalues = 180;

// Groups functions that share an upvalue (directly or through others): the
// group number of each function. upvalueIds[f] lists f's upvalue ids, each
// below upvalueCount.
std::vector<uint32_t> GroupFunctions(std::span<const std::vector<uint32_t>> upvalueIds, uint32_t upvalueCount);

// How many slots hold each upvalue id.
std::vector<uint32_t> CountUpvalueUses(std::span<const std::vector<uint32_t>> upvalueIds, uint32_t upvalueCount);

}  // namespace velmora::pluto
