// pluto.unpersist: reads the pluto layout (pluto_format.h) back. Every size
// is checked against what is left of the string before it is used, and
// every function must load and dump again to exactly its bytes. Closures
// that shared upvalues are rebuilt by a small generated chunk that creates
// them around the same locals, as the compiler would have.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "lua/pluto.h"
#include "lua/pluto_format.h"
#include "script/hash.h"

namespace velmora {

namespace {

using namespace pluto;

// Both arguments keep their places for the whole call, Run makes the two tables right above them,
// and values being read are pushed on top.
constexpr int kPermanents = 1;
constexpr int kSource = 2;
constexpr int kTables = 3;     // index + 1 -> table
constexpr int kFunctions = 4;  // index + 1 -> function

// Lua 5.1's chunk header as lua_dump writes it on this kind of machine
// (little-endian, 4-byte int and instruction, 8-byte size_t and number):
// functions in a string must carry it, and the generated chunks use it.
constexpr char kChunkHeader[12] = {0x1B, 'L', 'u', 'a', 0x51, 0, 1, 4, 8, 4, 8, 0};
// The array is filled byte by byte and has no terminating zero, so its size is exactly the 12
// header bytes.
constexpr size_t kChunkHeaderSize = sizeof kChunkHeader;

// Lua 5.1 opcodes and instruction fields used by the generated chunks.
enum EOpcode : uint32_t {
    // The numbers must be those of the Lua 5.1 virtual machine, which runs these instructions as
    // they are.
    OP_MOVE = 0,
    OP_LOADK = 1,
    OP_SETTABLE = 9,
    OP_NEWTABLE = 10,
    OP_RETURN = 30,
    OP_CLOSE = 35,
    OP_CLOSURE = 36
};
// The Bx field has 18 bits, so the largest constant or function index is 262143.
constexpr uint32_t kMaxBx = (1u << 18) - 1;
// Registers a Lua 5.1 function may use.
constexpr uint32_t kMaxStack = 250;

// The opcode takes the low 6 bits, A the next 8, then C and B 9 bits each. Nothing is masked, so a
// value too large would spill into the next field. Abc(OP_RETURN, 1, 2, 0) is 30 + 64 + (2 << 23),
// or 0x0100005E.
uint32_t Abc(uint32_t op, uint32_t a, uint32_t b, uint32_t c) { return op | (a << 6) | (c << 14) | (b << 23); }
// Bx fills the space of both C and B. Abx(OP_CLOSURE, 3, 1) is 36 + 192 + 16384, or 0x40E4.
uint32_t Abx(uint32_t op, uint32_t a, uint32_t bx) { return op | (a << 6) | (bx << 14); }

// Writes the low bytes of value, lowest first, as the chunk header promises. bytes may be at most
// 8, or the shift would exceed the width of value.
void PutLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct SChunkReader {
    std::string_view rest;
};

// Hands over the whole chunk in one piece. The next call finds the rest empty and returns null,
// which tells lua_load that the input has ended.
const char* ReadChunk(lua_State*, void* data, size_t* size) {
    auto* reader = static_cast<SChunkReader*>(data);
    if (reader->rest.empty()) return nullptr;
    *size = reader->rest.size();
    const char* bytes = reader->rest.data();
    reader->rest = {};
    return bytes;
}

int DumpWriter(lua_State*, const void* data, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
}

// Walks the layout of a dumped function before Lua loads it: every count
// and size must fit in the bytes that are left, so that loading never sets
// aside more memory than the string itself holds.
class CDumpLayout {
public:
    // The methods of this class return true on success, the other way round from CUnpersister.
    // Each takes what it has accepted off the front of m_rest.
    explicit CDumpLayout(std::string_view code) : m_rest(code) {}

    // The outermost function must end exactly where the string does, so bytes left over are
    // refused as well.
    bool IsSound() { return Skip(kChunkHeaderSize) && Function(0) && m_rest.empty(); }

private:
    bool Skip(size_t size) {
        if (m_rest.size() < size) return false;
        m_rest.remove_prefix(size);
        return true;
    }
    bool Int(int32_t& value) {
        if (m_rest.size() < 4) return false;
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(static_cast<uint8_t>(m_rest[i])) << (8 * i);
        value = static_cast<int32_t>(bits);
        m_rest.remove_prefix(4);
        // Lua reads these fields as signed ints, so four FF bytes would mean -1; a negative count
        // or line number is refused.
        return value >= 0;
    }
    // A count of items of at least each bytes apiece.
    bool Count(int32_t& count, size_t each) { return Int(count) && static_cast<size_t>(count) <= m_rest.size() / each; }
    bool String() {
        if (m_rest.size() < 8) return false;
        uint64_t size = 0;
        for (int i = 0; i < 8; ++i) size |= static_cast<uint64_t>(static_cast<uint8_t>(m_rest[i])) << (8 * i);
        m_rest.remove_prefix(8);
        // The size is compared as 64 bits before it is narrowed to size_t.
        return size <= m_rest.size() && Skip(static_cast<size_t>(size));
    }
    // Follows the order in which Lua 5.1 dumps a function: source name, two line numbers, four
    // single bytes, instructions, constants, nested functions, line info, local names, upvalue
    // names. BuildGroup writes its chunk in the same order.
    bool Function(int depth) {
        int32_t count = 0;
        int32_t unused = 0;
        if (depth > kMaxDepth || !String() || !Int(unused) || !Int(unused) || !Skip(4)) return false;
        if (!Count(count, 4) || !Skip(static_cast<size_t>(count) * 4)) return false;
        // A constant takes at least its type byte, so 1 is the smallest size that can be assumed
        // here.
        if (!Count(count, 1)) return false;
        for (int32_t i = 0; i < count; ++i) {
            if (m_rest.empty()) return false;
            const auto type = static_cast<uint8_t>(m_rest[0]);
            m_rest.remove_prefix(1);
            // After the type byte nil has no data, a boolean one byte, a number eight, and a
            // string its own size and bytes. Other types cannot be constants in a dump.
            const bool ok = type == LUA_TNIL       ? true
                            : type == LUA_TBOOLEAN ? Skip(1)
                            : type == LUA_TNUMBER  ? Skip(8)
                            : type == LUA_TSTRING  ? String()
                                                   : false;
            if (!ok) return false;
        }
        if (!Count(count, 1)) return false;
        for (int32_t i = 0; i < count; ++i)
            if (!Function(depth + 1)) return false;
        if (!Count(count, 4) || !Skip(static_cast<size_t>(count) * 4)) return false;
        // A local name entry has at least 16 bytes: the 8-byte size of its name and two 4-byte
        // instruction positions.
        if (!Count(count, 16)) return false;
        for (int32_t i = 0; i < count; ++i)
            if (!String() || !Skip(8)) return false;
        if (!Count(count, 8)) return false;
        for (int32_t i = 0; i < count; ++i)
            if (!String()) return false;
        return true;
    }

    std::string_view m_rest;
};

// Reads the string from front to back through the cursor m_at. Methods returning bool return true
// on failure, with the reason in m_error, and may leave values on the stack that Unpersist clears.
class CUnpersister {
public:
    CUnpersister(lua_State* L, std::string_view source) : m_state(L), m_source(source) {}

    // Pushes the value. True on failure (Error says why).
    bool Run();
    const std::string& Error() const { return m_error; }

private:
    // What the function table says of one function. code is a view into the source string, not a
    // copy, and upvalues holds one id per slot, in slot order.
    struct SFunction {
        std::string_view code;
        std::vector<uint32_t> upvalues;
    };

    bool Fail(std::string message) {
        m_error = std::move(message);
        return true;
    }
    bool Damaged(const char* what) { return Fail(std::string("the string is damaged (") + what + ")"); }
    // The cursor moves only after a check against this, so it stays within the string and the
    // subtraction cannot wrap.
    size_t Left() const { return m_source.size() - m_at; }
    bool ReadU8(uint8_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadBytes(size_t size, std::string_view& bytes);
    bool ReadFunctionTable();
    // Loads one function as it was dumped; pushes it.
    bool LoadFunction(const SFunction& function);
    // Rebuilds closures that share upvalues; stores them in kFunctions.
    bool BuildGroup(const std::vector<uint32_t>& members);
    bool LoadFunctions();
    bool ReadValue(int depth);
    bool ReadTable(int depth);
    bool ReadUpvalues();

    lua_State* m_state;
    std::string_view m_source;
    size_t m_at = 0;
    std::string m_error;
    uint32_t m_upvalueCount = 0;
    // Counts tables from the moment they are begun, so it is also the index of the next one.
    uint32_t m_tableCount = 0;
    std::vector<SFunction> m_functions;
};

bool CUnpersister::ReadU8(uint8_t& value) {
    if (Left() < 1) return Damaged("it ends early");
    value = static_cast<uint8_t>(m_source[m_at++]);
    return false;
}

bool CUnpersister::ReadU32(uint32_t& value) {
    if (Left() < 4) return Damaged("it ends early");
    value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(m_source[m_at++])) << (8 * i);
    return false;
}

bool CUnpersister::ReadBytes(size_t size, std::string_view& bytes) {
    // Compares with what is left instead of adding size to m_at, a sum that could overflow.
    if (Left() < size) return Damaged("a size runs past its end");
    bytes = m_source.substr(m_at, size);
    m_at += size;
    return false;
}

// On success the value is on top of the stack: ReadUpvalues, which runs after it is read, pops
// everything it pushes.
bool CUnpersister::Run() {
    lua_State* L = m_state;
    // The length is checked first, so that the comparison and the reading of the checksum stay
    // inside the string.
    if (m_source.size() < kHeaderSize || std::memcmp(m_source.data(), kMagic, sizeof kMagic) != 0)
        return Fail("not a string made by pluto.persist");
    m_at = sizeof kMagic;
    uint32_t checksum = 0;
    (void)ReadU32(checksum);
    const std::string_view payload = m_source.substr(kHeaderSize);
    if (Crc32(0, std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size())) != checksum)
        return Damaged("its checksum does not match");
    lua_settop(L, kSource);
    lua_newtable(L);
    lua_newtable(L);
    // Functions come before the root, as the root may refer to them by index. Upvalue values come
    // last: they follow the root in the string, and the closures they go into must have their
    // final form by then.
    if (ReadFunctionTable() || LoadFunctions()) return true;
    if (ReadValue(0)) return true;
    if (ReadUpvalues()) return true;
    if (Left() != 0) return Damaged("bytes follow its end");
    return false;
}

bool CUnpersister::ReadFunctionTable() {
    uint32_t functionCount = 0;
    if (ReadU32(m_upvalueCount) || ReadU32(functionCount)) return true;
    // Every upvalue has a value of at least one byte, every function at
    // least five bytes.
    if (m_upvalueCount > Left() || functionCount > Left() / 5) return Damaged("a count is larger than it can hold");
    m_functions.resize(functionCount);
    std::vector<bool> used(m_upvalueCount, false);
    for (SFunction& function : m_functions) {
        uint32_t size = 0;
        uint8_t upvalues = 0;
        if (ReadU32(size) || ReadBytes(size, function.code) || ReadU8(upvalues)) return true;
        function.upvalues.resize(upvalues);
        for (uint32_t& id : function.upvalues) {
            if (ReadU32(id)) return true;
            // The ids index vectors of m_upvalueCount entries from here on, without another check.
            if (id >= m_upvalueCount) return Damaged("an upvalue id is out of range");
            used[id] = true;
        }
    }
    // ReadUpvalues stores each value through a slot that holds the upvalue; an id without one
    // would leave it no function to go to.
    for (bool isUsed : used)
        if (!isUsed) return Damaged("an upvalue belongs to no function");
    return false;
}

bool CUnpersister::LoadFunction(const SFunction& function) {
    lua_State* L = m_state;
    // lua_load takes source text as well and would compile it. The escape byte in front is what
    // marks a compiled chunk.
    if (function.code.size() < kChunkHeaderSize || function.code[0] != '\033')
        return Damaged("a function is not compiled Lua");
    // This gets a message of its own: the bytes are a compiled chunk, but one with another Lua
    // version or other type sizes in its header.
    if (function.code.substr(0, kChunkHeaderSize) != std::string_view(kChunkHeader, kChunkHeaderSize))
        return Fail("a function was compiled for another kind of machine");
    if (!CDumpLayout(function.code).IsSound()) return Damaged("a function's sizes run past its end");
    SChunkReader reader{function.code};
    if (lua_load(L, ReadChunk, &reader, "=(pluto)") != 0) {
        const char* message = lua_tostring(L, -1);
        // The text is copied before the pop, since Lua may free its string once it is off the
        // stack.
        std::string text = message ? message : "?";
        lua_pop(L, 1);
        return Fail("a function does not load: " + text);
    }
    lua_Debug info{};
    // lua_getinfo with > pops the function it examines, so it gets a copy. The original stays on
    // top, where lua_dump needs it and the caller expects it.
    lua_pushvalue(L, -1);
    lua_getinfo(L, ">u", &info);
    std::string again;
    lua_dump(L, DumpWriter, &again);
    // The upvalue count must match, because ReadUpvalues addresses slots by the ids listed in the
    // table. Dumping again shows that Lua has read the bytes as they stand.
    if (static_cast<size_t>(info.nups) != function.upvalues.size() || again != function.code)
        return Damaged("a function differs from what it claims");
    return false;
}

bool CUnpersister::LoadFunctions() {
    lua_State* L = m_state;
    std::vector<std::vector<uint32_t>> upvalueIds;
    upvalueIds.reserve(m_functions.size());
    for (const SFunction& function : m_functions) upvalueIds.push_back(function.upvalues);
    const std::vector<uint32_t> groups = GroupFunctions(upvalueIds, m_upvalueCount);
    std::vector<std::vector<uint32_t>> members(m_functions.size());
    for (uint32_t f = 0; f < m_functions.size(); ++f) {
        if (!lua_checkstack(L, 4)) return Fail("out of stack space");
        // Members of groups are loaded singly too, although BuildGroup replaces them: this call
        // checks their code before it goes into a generated chunk.
        if (LoadFunction(m_functions[f])) return true;
        lua_rawseti(L, kFunctions, static_cast<int>(f) + 1);
        members[groups[f]].push_back(f);
    }
    for (const std::vector<uint32_t>& group : members)
        if (group.size() > 1 && BuildGroup(group)) return true;
    return false;
}

// Generates and runs a chunk that makes all closures of a group around common registers. Say f
// uses shared id 0 and id 1 of its own, and g uses id 0. Then register 0 is the shared local, 1
// the table, 2 the closure, 3 the key and 4 scratch; f captures registers 0 and 4, g only 0.
bool CUnpersister::BuildGroup(const std::vector<uint32_t>& members) {
    lua_State* L = m_state;
    // A register per shared upvalue; then the result table, the closure,
    // its key, and scratch registers for upvalues of one closure alone,
    // closed after each closure so that the next one gets new ones.
    std::vector<std::vector<uint32_t>> upvalueIds;
    upvalueIds.reserve(m_functions.size());
    for (const SFunction& function : m_functions) upvalueIds.push_back(function.upvalues);
    const std::vector<uint32_t> uses = CountUpvalueUses(upvalueIds, m_upvalueCount);
    std::vector<uint32_t> registerOf(m_upvalueCount, UINT32_MAX);
    uint32_t shared = 0;
    // Shared ids get registers 0, 1, 2 and so on in the order they are first met; UINT32_MAX means
    // none yet.
    for (uint32_t f : members)
        for (uint32_t id : m_functions[f].upvalues)
            if (uses[id] > 1 && registerOf[id] == UINT32_MAX) registerOf[id] = shared++;
    if (shared > kMaxGroupUpvalues || members.size() > kMaxBx) return Damaged("too many shared upvalues");
    const uint32_t table = shared;
    const uint32_t closure = shared + 1;
    const uint32_t key = shared + 2;
    const uint32_t scratch = shared + 3;
    // This is a count of registers, not the last one: table, closure and key end at scratch - 1.
    uint32_t maxStack = scratch;
    std::vector<uint32_t> code;
    code.push_back(Abc(OP_NEWTABLE, table, 0, 0));
    for (uint32_t i = 0; i < members.size(); ++i) {
        // Makes a closure from nested function i. Lua 5.1 then expects one instruction per upvalue
        // that is not run but names the register to capture. Their number must equal the
        // function's own upvalue count, which LoadFunction has verified.
        code.push_back(Abx(OP_CLOSURE, closure, i));
        uint32_t own = scratch;
        for (uint32_t id : m_functions[members[i]].upvalues)
            code.push_back(Abc(OP_MOVE, 0, uses[id] > 1 ? registerOf[id] : own++, 0));
        // Closes only registers from scratch upwards. The shared ones below stay open, so the next
        // closure that captures them gets the same upvalue.
        if (own > scratch) code.push_back(Abc(OP_CLOSE, scratch, 0, 0));
        maxStack = std::max(maxStack, own);
        // Constant i holds the number i + 1, so the closure of member i lands in the table at i +
        // 1.
        code.push_back(Abx(OP_LOADK, key, i));
        code.push_back(Abc(OP_SETTABLE, table, key, closure));
    }
    // A B field of 2 means one result, the table.
    code.push_back(Abc(OP_RETURN, table, 2, 0));
    // Register numbers must fit the 8-bit A field and the stack size one byte. Code generated with
    // larger ones is thrown away here before it reaches Lua.
    if (maxStack > kMaxStack) return Damaged("a function has too many upvalues");

    std::string chunk(kChunkHeader, kChunkHeaderSize);
    PutLe(chunk, 0, 8);  // no source name: the chunk name stands
    PutLe(chunk, 0, 4);  // line defined
    PutLe(chunk, 0, 4);  // last line defined
    chunk.push_back(0);  // upvalues
    chunk.push_back(0);  // parameters
    chunk.push_back(0);  // vararg flags
    chunk.push_back(static_cast<char>(maxStack));
    PutLe(chunk, code.size(), 4);
    for (uint32_t instruction : code) PutLe(chunk, instruction, 4);
    PutLe(chunk, members.size(), 4);
    for (uint32_t i = 0; i < members.size(); ++i) {
        chunk.push_back(LUA_TNUMBER);
        // The constants run from 1 to the number of members, matching the lua_rawgeti calls after
        // the chunk has run.
        const double number = i + 1.0;
        uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        PutLe(chunk, bits, 8);
    }
    PutLe(chunk, members.size(), 4);
    // Without its chunk header a dumped function has just the form of a nested function, so the
    // dumps are joined as they are. LoadFunction has checked that each is long enough for the cut.
    for (uint32_t f : members) chunk.append(m_functions[f].code.substr(kChunkHeaderSize));
    PutLe(chunk, 0, 4);  // line info
    PutLe(chunk, 0, 4);  // local names
    PutLe(chunk, 0, 4);  // upvalue names

    SChunkReader reader{chunk};
    // Running the chunk only creates the closures; none of them is called. If loading or running
    // fails, a single error message is on the stack, which the pop removes.
    if (lua_load(L, ReadChunk, &reader, "=(pluto)") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        lua_pop(L, 1);
        return Damaged("closures sharing upvalues do not rebuild");
    }
    // The closures loaded one by one are replaced under the same indices, so later references
    // reach those that share.
    for (uint32_t i = 0; i < members.size(); ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i) + 1);
        lua_rawseti(L, kFunctions, static_cast<int>(members[i]) + 1);
    }
    lua_pop(L, 1);
    return false;
}

// Leaves exactly one new value on the stack on success; ReadTable and ReadUpvalues count on that.
bool CUnpersister::ReadValue(int depth) {
    lua_State* L = m_state;
    if (!lua_checkstack(L, 8)) return Fail("out of stack space");
    uint8_t tag = 0;
    if (ReadU8(tag)) return true;
    switch (tag) {
    case TAG_NIL: lua_pushnil(L); return false;
    case TAG_FALSE: lua_pushboolean(L, 0); return false;
    case TAG_TRUE: lua_pushboolean(L, 1); return false;
    case TAG_NUMBER: {
        std::string_view bytes;
        if (ReadBytes(8, bytes)) return true;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        lua_pushnumber(L, number);
        return false;
    }
    case TAG_STRING: {
        uint32_t size = 0;
        std::string_view bytes;
        if (ReadU32(size) || ReadBytes(size, bytes)) return true;
        lua_pushlstring(L, bytes.data(), bytes.size());
        return false;
    }
    case TAG_TABLE: return ReadTable(depth);
    case TAG_TABLE_REF:
    case TAG_FUNCTION: {
        uint32_t index = 0;
        if (ReadU32(index)) return true;
        // Only tables already begun can be referred to, which includes those still being filled.
        // Functions were all loaded earlier, so the whole count applies.
        const uint32_t count = tag == TAG_TABLE_REF ? m_tableCount : static_cast<uint32_t>(m_functions.size());
        if (index >= count) return Damaged("a reference points nowhere");
        lua_rawgeti(L, tag == TAG_TABLE_REF ? kTables : kFunctions, static_cast<int>(index) + 1);
        return false;
    }
    case TAG_PERMANENT: {
        if (ReadValue(depth + 1)) return true;
        // The type is checked before the lookup, so that only kinds of key that persist writes are
        // accepted.
        const int type = lua_type(L, -1);
        if (type != LUA_TBOOLEAN && type != LUA_TNUMBER && type != LUA_TSTRING)
            return Damaged("a permanent key is not a boolean, number or string");
        // The lookup replaces the key on the stack with the object itself.
        lua_rawget(L, kPermanents);
        if (lua_isnil(L, -1)) return Fail("a permanent key is not in the permanents table");
        return false;
    }
    default: return Damaged("a value of unknown kind");
    }
}

bool CUnpersister::ReadTable(int depth) {
    lua_State* L = m_state;
    if (depth > kMaxDepth) return Damaged("values nest too deeply");
    lua_newtable(L);
    const int table = lua_gettop(L);
    if (m_tableCount == INT32_MAX) return Damaged("too many tables");
    lua_pushvalue(L, table);
    // The table is entered at index + 1 before its contents are read, so an entry or a metatable
    // may refer back to it.
    lua_rawseti(L, kTables, static_cast<int>(++m_tableCount));
    // The metatable, or nil for none, stays on the stack below the entries and is set once they
    // are all in.
    if (ReadValue(depth + 1)) return true;
    if (!lua_isnil(L, -1) && !lua_istable(L, -1)) return Damaged("a metatable is not a table");
    for (;;) {
        if (ReadValue(depth + 1)) return true;
        // A nil in place of a key ends the entries, as WriteTable writes it.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        // lua_rawset raises an error for a NaN key, and that would jump past the destructors of
        // the C++ objects in use.
        if (lua_isnumber(L, -1) && std::isnan(lua_tonumber(L, -1))) return Damaged("a key is NaN");
        if (ReadValue(depth + 1)) return true;
        lua_rawset(L, table);
    }
    if (lua_istable(L, -1))
        lua_setmetatable(L, table);
    else
        lua_pop(L, 1);
    return false;
}

bool CUnpersister::ReadUpvalues() {
    lua_State* L = m_state;
    struct SSlot {
        uint32_t function = UINT32_MAX;
        int index = 0;
    };
    // One slot per upvalue: closures that share it were rebuilt sharing it.
    std::vector<SSlot> slots(m_upvalueCount);
    for (uint32_t f = 0; f < m_functions.size(); ++f) {
        for (size_t i = 0; i < m_functions[f].upvalues.size(); ++i) {
            SSlot& slot = slots[m_functions[f].upvalues[i]];
            // The first slot found for an id is kept. Lua counts upvalues from 1, hence the + 1.
            if (slot.function == UINT32_MAX) slot = {f, static_cast<int>(i) + 1};
        }
    }
    // The values stand in id order, as the queue of the persister wrote them. Setting one slot is
    // enough for all closures that share the upvalue.
    for (const SSlot& slot : slots) {
        if (ReadValue(1)) return true;
        lua_rawgeti(L, kFunctions, static_cast<int>(slot.function) + 1);
        // lua_setupvalue takes the value from the top, so the function has to go beneath it.
        lua_insert(L, -2);
        lua_setupvalue(L, -2, slot.index);
        lua_pop(L, 1);
    }
    return false;
}

// True on failure, with the message on top of the stack; else the value.
bool Unpersist(lua_State* L) {
    size_t length = 0;
    // The slot is known to hold a string, so nothing is converted, and it stays on the stack
    // throughout, which keeps the views into it valid.
    const char* source = lua_tolstring(L, kSource, &length);
    CUnpersister reader(L, std::string_view(source, length));
    if (reader.Run()) {
        const std::string message = "pluto.unpersist: " + reader.Error();
        // Clears the work tables and half-read values. The message is a string of its own and does
        // not depend on them.
        lua_settop(L, kSource);
        lua_pushlstring(L, message.data(), message.size());
        return true;
    }
    // The value is on top, above the work tables.
    return false;
}

}  // namespace

int PlutoUnpersist(lua_State* L) {
    luaL_checktype(L, kPermanents, LUA_TTABLE);
    // Asks for a real string, so a number is refused instead of being converted.
    luaL_checktype(L, kSource, LUA_TSTRING);
    lua_settop(L, kSource);
    // The C++ side is gone before the error unwinds the C stack.
    if (Unpersist(L)) return lua_error(L);
    // Only the top value is returned; Lua discards the arguments and work tables beneath it.
    return 1;
}

}  // namespace velmora
