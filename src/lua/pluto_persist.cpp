// pluto.persist: walks a value and writes the pluto layout (pluto_format.h).
// Functions are dumped with lua_dump; which upvalues closures share is found
// by marking one upvalue and looking for the mark in the others.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "lua/pluto.h"
#include "lua/pluto_format.h"
#include "script/hash.h"

namespace velmora {

namespace {

using namespace pluto;

// Stack slots of a persist call: its two arguments, then its work tables.
constexpr int kPermanents = 1;
// Run lays the stack out as these constants say: the two arguments at 1 and 2, then four new
// tables at 3 to 6. Values being written are pushed above them.
constexpr int kRoot = 2;
constexpr int kTables = 3;         // table -> index
constexpr int kFunctionIndex = 4;  // function -> index
constexpr int kFunctionList = 5;   // index + 1 -> function
constexpr int kByValue = 6;        // upvalue value -> list of slot numbers

// Only the address counts: as a light userdata it serves as the mark that UpvalueId looks for.
int g_mark = 0;

// Lowest byte first, whatever the machine: 258 becomes 02 01 00 00. CUnpersister::ReadU32 puts the
// bytes together in the same order.
void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// lua_dump may call this several times for one function, so each piece is appended. Returning 0
// tells it to go on.
int DumpWriter(lua_State*, const void* data, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
}

bool IsIdentifier(std::string_view text) {
    // The cast matters for bytes above 127: where char is signed they would be negative, which
    // isdigit and isalnum do not accept.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// How a path names the key at index.
std::string KeyName(lua_State* L, int index) {
    // The switch is on the real type, so lua_tolstring only meets strings; it would turn a number
    // into a string in its stack slot. Keys come out as .hp, ["a b"], [3] or [true].
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        const std::string key(text, length);
        return IsIdentifier(key) ? "." + key : "[\"" + key + "\"]";
    }
    case LUA_TNUMBER: {
        char number[32];
        std::snprintf(number, sizeof number, "[%.14g]", lua_tonumber(L, index));
        return number;
    }
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "[true]" : "[false]";
    default: return std::string("[") + luaL_typename(L, index) + "]";
    }
}

// Writes one value per instance. The bytes of values gather in m_body and the records of functions
// in m_functions, so that Run can put the functions first. Methods that can fail return true on
// failure and may then leave extra values on the stack, which Persist clears.
class CPersister {
public:
    explicit CPersister(lua_State* L) : m_state(L) {}

    // The stack holds the permanents and the value. True on failure.
    bool Run(std::string& result);
    // What failed and where.
    std::string Message() const;

private:
    // One upvalue slot of one written function: the function's index, the slot's number counted
    // from 1 as Lua does, and the id of the upvalue in it. Slots that share an upvalue carry the
    // same id.
    struct SSlot {
        uint32_t function;
        int index;
        uint32_t id;
    };

    // Returns true so that callers can write return Fail(...). Message replaces a %s in the text
    // with the path to the failing value.
    bool Fail(std::string message) {
        m_error = std::move(message);
        return true;
    }
    void Put(uint8_t tag) { m_body.push_back(static_cast<char>(tag)); }
    // Writes the value on top of the stack (it stays there).
    bool Write(int depth);
    bool WriteReference(int value, int depth);
    // A value written before is written as a reference to its index in the
    // work table at seen; true when it was.
    bool WriteIfSeen(int value, int seen, ETag tag);
    void Remember(int value, int seen, uint32_t index);
    bool WriteTable(int value, int depth);
    bool WriteFunction(int value);
    uint32_t UpvalueId(int function, uint32_t functionIndex, int slot);
    bool CheckGroups();

    lua_State* m_state;
    std::string m_body;
    std::string m_functions;
    uint32_t m_tableCount = 0;
    uint32_t m_functionCount = 0;
    uint32_t m_upvalueCount = 0;
    // By function index: the upvalue ids of its slots, in slot order. CheckGroups works from this.
    std::vector<std::vector<uint32_t>> m_functionUpvalues;
    // A slot's position here is its slot number, which the kByValue lists, m_unkeyedSlots and
    // m_queue refer to.
    std::vector<SSlot> m_slots;
    // Slots whose value cannot be a table key (nil, NaN).
    std::vector<uint32_t> m_unkeyedSlots;
    // Slots of new upvalues, in id order: their values follow the root.
    std::vector<uint32_t> m_queue;
    std::string m_error;
    std::string m_root = "value";
    // Filled from the failing value outwards.
    std::vector<std::string> m_path;
};

// Writes the root, then the values of the upvalues found on the way, and puts the result together
// last, because the counts and the checksum are known only then.
bool CPersister::Run(std::string& result) {
    lua_State* L = m_state;
    lua_settop(L, kRoot);
    for (int i = kTables; i <= kByValue; ++i) lua_newtable(L);
    lua_pushvalue(L, kRoot);
    if (Write(0)) return true;
    lua_pop(L, 1);
    // Writing an upvalue's value may meet new functions and so lengthen m_queue and m_slots. That
    // is why the loop uses an index, reads the size each time and copies the slot instead of
    // holding a reference.
    for (size_t next = 0; next < m_queue.size(); ++next) {
        const SSlot slot = m_slots[m_queue[next]];
        lua_rawgeti(L, kFunctionList, static_cast<int>(slot.function) + 1);
        const char* name = lua_getupvalue(L, -1, slot.index);
        if (Write(1)) {
            m_root = std::string("upvalue ") + (name && *name ? name : "?") + " of a function";
            return true;
        }
        lua_pop(L, 2);
    }
    // This has to wait for the loop above, since an upvalue's value can bring in more closures
    // that share.
    if (CheckGroups()) return true;
    // The checksum covers the payload alone, so the payload is built first: both counts, the
    // function records, then the root and the upvalue values in id order.
    std::string payload;
    PutU32(payload, m_upvalueCount);
    PutU32(payload, m_functionCount);
    payload += m_functions;
    payload += m_body;
    result.assign(kMagic, sizeof kMagic);
    PutU32(result, Crc32(0, std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size())));
    result += payload;
    return false;
}

std::string CPersister::Message() const {
    if (m_path.empty() && m_error.find("%s") == std::string::npos) return m_error;
    std::string where = m_root;
    // Each level adds its key while the failure travels outwards, so the innermost comes first and
    // the path is read backwards: "[3]" then ".units" gives value.units[3].
    for (auto it = m_path.rbegin(); it != m_path.rend(); ++it) where += *it;
    std::string message = m_error;
    const size_t at = message.find("%s");
    if (at == std::string::npos) return where + ": " + message;
    return message.replace(at, 2, where);
}

bool CPersister::Write(int depth) {
    lua_State* L = m_state;
    // Every nesting level leaves values on the Lua stack, so room is asked for at each level
    // before anything is pushed.
    if (!lua_checkstack(L, 8)) return Fail("%s: out of stack space");
    const int value = lua_gettop(L);
    // Nil, booleans, numbers and strings are written in place and never looked up in the
    // permanents. Only the other types go through WriteReference.
    switch (lua_type(L, value)) {
    case LUA_TNIL: Put(TAG_NIL); return false;
    case LUA_TBOOLEAN: Put(lua_toboolean(L, value) ? TAG_TRUE : TAG_FALSE); return false;
    case LUA_TNUMBER: {
        const double number = lua_tonumber(L, value);
        uint64_t bits = 0;
        // Copying the bits keeps infinities, NaN and negative zero as they are. For 1.0 the tag is
        // followed by six zero bytes, F0 and 3F.
        std::memcpy(&bits, &number, sizeof bits);
        Put(TAG_NUMBER);
        for (int i = 0; i < 8; ++i) m_body.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
        return false;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, value, &length);
        if (length > UINT32_MAX) return Fail("%s is a string too long to persist");
        Put(TAG_STRING);
        PutU32(m_body, static_cast<uint32_t>(length));
        m_body.append(text, length);
        return false;
    }
    default: return WriteReference(value, depth);
    }
}

bool CPersister::WriteReference(int value, int depth) {
    lua_State* L = m_state;
    // Bounds the recursion through tables and metatables; ReadTable applies the same limit when
    // reading.
    if (depth > kMaxDepth) return Fail("%s nests too deeply");
    lua_pushvalue(L, value);
    // The permanents come before the type is looked at, so a permanent table is not walked, and a
    // C function or userdata can be written by its key. Here the table maps object to key;
    // unpersist expects key to object.
    lua_rawget(L, kPermanents);
    if (!lua_isnil(L, -1)) {
        const int type = lua_type(L, -1);
        // These three types are written in place by Write, so the call below does not come back
        // here.
        if (type != LUA_TBOOLEAN && type != LUA_TNUMBER && type != LUA_TSTRING)
            return Fail("%s has a permanent key that is not a boolean, number or string");
        Put(TAG_PERMANENT);
        if (Write(depth + 1)) return true;
        lua_pop(L, 1);
        return false;
    }
    lua_pop(L, 1);
    switch (lua_type(L, value)) {
    case LUA_TTABLE: return WriteTable(value, depth);
    case LUA_TFUNCTION:
        if (lua_iscfunction(L, value)) return Fail("%s is a C function and not in the permanents table");
        return WriteFunction(value);
    default: return Fail(std::string("%s is a ") + luaL_typename(L, value) + " and not in the permanents table");
    }
}

bool CPersister::WriteIfSeen(int value, int seen, ETag tag) {
    lua_State* L = m_state;
    lua_pushvalue(L, value);
    lua_rawget(L, seen);
    // An object not met before gives nil. Index 0 is a number too, so the first object is found
    // like the others.
    const bool found = lua_isnumber(L, -1) != 0;
    if (found) {
        Put(tag);
        PutU32(m_body, static_cast<uint32_t>(lua_tonumber(L, -1)));
    }
    lua_pop(L, 1);
    return found;
}

void CPersister::Remember(int value, int seen, uint32_t index) {
    lua_State* L = m_state;
    lua_pushvalue(L, value);
    lua_pushnumber(L, index);
    lua_rawset(L, seen);
}

bool CPersister::WriteTable(int value, int depth) {
    lua_State* L = m_state;
    if (WriteIfSeen(value, kTables, TAG_TABLE_REF)) return false;
    // The table is remembered before its contents are written, so a cycle ends. For t.self = t the
    // entry's value becomes a reference to index 0. New tables carry no index, as the reader
    // counts them in the same order.
    Remember(value, kTables, m_tableCount++);
    Put(TAG_TABLE);
    if (lua_getmetatable(L, value)) {
        if (Write(depth + 1)) {
            m_path.push_back("(metatable)");
            return true;
        }
        lua_pop(L, 1);
    } else {
        Put(TAG_NIL);
    }
    lua_pushnil(L);
    while (lua_next(L, value) != 0) {
        const int key = lua_gettop(L) - 1;
        // Write works on the top of the stack, so the key is copied there. The original must stay
        // below unchanged, because lua_next continues from it.
        lua_pushvalue(L, key);
        if (Write(depth + 1)) {
            m_path.push_back("(a key)");
            return true;
        }
        lua_pop(L, 1);
        if (Write(depth + 1)) {
            m_path.push_back(KeyName(L, key));
            return true;
        }
        lua_pop(L, 1);
    }
    // Nil cannot be a key, so it can mark the end of the entries.
    Put(TAG_NIL);
    return false;
}

bool CPersister::WriteFunction(int value) {
    lua_State* L = m_state;
    // The first and later mentions of a function look alike in the body, a tag and an index, since
    // its code is kept in m_functions.
    if (WriteIfSeen(value, kFunctionIndex, TAG_FUNCTION)) return false;
    const uint32_t index = m_functionCount++;
    Remember(value, kFunctionIndex, index);
    lua_pushvalue(L, value);
    // The function must be in this list before UpvalueId runs: when two of its own slots hold
    // equal values, the second is compared with the first through the list.
    lua_rawseti(L, kFunctionList, static_cast<int>(index) + 1);

    std::string code;
    lua_pushvalue(L, value);
    const int status = lua_dump(L, DumpWriter, &code);
    lua_pop(L, 1);
    if (status != 0 || code.size() > UINT32_MAX) return Fail("%s is a function that cannot be dumped");
    lua_Debug info{};
    lua_pushvalue(L, value);
    lua_getinfo(L, ">u", &info);
    PutU32(m_functions, static_cast<uint32_t>(code.size()));
    m_functions += code;
    m_functions.push_back(static_cast<char>(info.nups));
    m_functionUpvalues.emplace_back();
    // Upvalue values are only queued here, not written. So a closure that refers to itself causes
    // no recursion, and the records in m_functions do not interleave.
    for (int slot = 1; slot <= info.nups; ++slot) {
        const uint32_t id = UpvalueId(value, index, slot);
        PutU32(m_functions, id);
        m_functionUpvalues[index].push_back(id);
    }
    Put(TAG_FUNCTION);
    PutU32(m_body, index);
    return false;
}

// Returns the id of the upvalue in this slot, a new one if no earlier slot shares it. Take f and g
// around one local n = 5: f gets id 0; for g, f's slot is a candidate, shows the mark and yields
// 0. With two separate locals, both 5, f still shows 5 and g gets id 1.
uint32_t CPersister::UpvalueId(int function, uint32_t functionIndex, int slot) {
    lua_State* L = m_state;
    const int base = lua_gettop(L);
    lua_getupvalue(L, function, slot);
    const int value = base + 1;
    const bool keyable = !lua_isnil(L, value) && !(lua_isnumber(L, value) && std::isnan(lua_tonumber(L, value)));
    // The slots seen so far that hold the same value: only they can be the
    // same upvalue.
    std::vector<uint32_t> candidates;
    // Stack index 0 is never a real slot, so it can mean that no list exists for this value yet.
    int list = 0;
    if (keyable) {
        lua_pushvalue(L, value);
        lua_rawget(L, kByValue);
        if (lua_istable(L, -1)) {
            list = lua_gettop(L);
            const int count = static_cast<int>(lua_objlen(L, list));
            for (int i = 1; i <= count; ++i) {
                lua_rawgeti(L, list, i);
                candidates.push_back(static_cast<uint32_t>(lua_tonumber(L, -1)));
                lua_pop(L, 1);
            }
        }
    } else {
        candidates = m_unkeyedSlots;
    }
    // Mark this upvalue, look for the mark, put the value back.
    lua_pushlightuserdata(L, &g_mark);
    // Until the value is put back, the caller's closure holds the mark. Only pushes, reads and
    // pops may happen in between: an error raised here would leave the mark behind.
    lua_setupvalue(L, function, slot);
    uint32_t id = UINT32_MAX;
    for (uint32_t candidate : candidates) {
        const SSlot& other = m_slots[candidate];
        lua_rawgeti(L, kFunctionList, static_cast<int>(other.function) + 1);
        lua_getupvalue(L, -1, other.index);
        const bool marked = lua_islightuserdata(L, -1) && lua_touserdata(L, -1) == &g_mark;
        lua_pop(L, 2);
        if (marked) {
            id = other.id;
            break;
        }
    }
    lua_pushvalue(L, value);
    lua_setupvalue(L, function, slot);

    const auto slotNumber = static_cast<uint32_t>(m_slots.size());
    if (id == UINT32_MAX) {
        id = m_upvalueCount++;
        // Ids and queue entries are handed out together, so the entry at position id is the first
        // slot with that upvalue. The reader relies on this order.
        m_queue.push_back(slotNumber);
    }
    m_slots.push_back({functionIndex, slot, id});
    if (keyable) {
        if (list == 0) {
            lua_newtable(L);
            list = lua_gettop(L);
            lua_pushvalue(L, value);
            lua_pushvalue(L, list);
            lua_rawset(L, kByValue);
        }
        lua_pushnumber(L, slotNumber);
        lua_rawseti(L, list, static_cast<int>(lua_objlen(L, list)) + 1);
    } else {
        m_unkeyedSlots.push_back(slotNumber);
    }
    // The paths above push different numbers of values, so the stack is cut back to where it
    // started.
    lua_settop(L, base);
    return id;
}

// BuildGroup refuses a group with more shared upvalues than this limit, so such a value fails here
// instead of giving a string that cannot be read.
bool CPersister::CheckGroups() {
    const std::vector<uint32_t> groups = GroupFunctions(m_functionUpvalues, m_upvalueCount);
    const std::vector<uint32_t> uses = CountUpvalueUses(m_functionUpvalues, m_upvalueCount);
    std::vector<std::vector<uint32_t>> shared(groups.size());
    for (size_t f = 0; f < groups.size(); ++f)
        for (uint32_t id : m_functionUpvalues[f])
            if (uses[id] > 1) shared[groups[f]].push_back(id);
    for (std::vector<uint32_t>& ids : shared) {
        // An id is listed once for each use, and unique only removes neighbours, hence the sort:
        // 2, 0, 2 becomes 0, 2, 2 and counts as two.
        std::sort(ids.begin(), ids.end());
        const auto distinct = static_cast<size_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
        if (distinct > kMaxGroupUpvalues) return Fail("closures share too many upvalues among them");
    }
    return false;
}

// True on failure, with the message on top of the stack; else the string.
bool Persist(lua_State* L) {
    CPersister persister(L);
    std::string result;
    if (persister.Run(result)) {
        const std::string message = "pluto.persist: " + persister.Message();
        // Drops the work tables and whatever a failed Write left, so that the message ends up on
        // top.
        lua_settop(L, kRoot);
        lua_pushlstring(L, message.data(), message.size());
        return true;
    }
    lua_settop(L, kRoot);
    lua_pushlstring(L, result.data(), result.size());
    return false;
}

}  // namespace

// Nil is accepted as the value to persist, but a missing argument is not. Further arguments are
// dropped, which the fixed stack slots depend on.
int PlutoPersist(lua_State* L) {
    luaL_checktype(L, kPermanents, LUA_TTABLE);
    luaL_checkany(L, kRoot);
    lua_settop(L, kRoot);
    // The C++ side is gone before the error unwinds the C stack.
    if (Persist(L)) return lua_error(L);
    return 1;
}

}  // namespace velmora
