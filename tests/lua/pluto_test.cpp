// pluto.persist and pluto.unpersist: round trips of every kind of value,
// shapes (cycles, shared references, metatables, closures sharing an
// upvalue), the permanents table, and damaged strings that must raise an
// error and never crash.
#include "lua/pluto.h"

#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "lua/pluto_format.h"
#include "script/hash.h"

namespace velmora {
namespace {

// Each test gets a Lua state of its own, with the standard libraries, pluto and two Lua globals:
// roundtrip, which persists a value and reads it back, and sample, which builds a value mixing
// kinds, a cycle and closures on common upvalues. The helpers below leave the Lua stack as they
// found it, and TearDown checks that they did.
class Pluto : public ::testing::Test {
protected:
    void SetUp() override {
        m_state = luaL_newstate();
        luaL_openlibs(m_state);
        OpenPluto(m_state);
        // The raw string hands Lua the two characters of the \0 escape, not a zero byte. That
        // matters because Run passes the code on as a C string, which would end at a real zero.
        ASSERT_EQ(Run(R"(
            function roundtrip(v, perms, unperms)
                return pluto.unpersist(unperms or {}, pluto.persist(perms or {}, v))
            end
            -- a value made of closures sharing upvalues, tables and cycles
            function sample()
                local count, log = 0, {}
                local t = {n = 1.5, s = "a\0b", yes = true, no = false, [7] = "seven", [2.5] = "x"}
                t.self = t
                t.inc = function(k) count = count + (k or 1); log[#log + 1] = count; return count end
                t.get = function() return count, log end
                setmetatable(t, {__index = function(_, k) return "missing " .. k end})
                return t
            end
        )"),
                  "");
    }
    // Runs after a failed assertion in the body too. A value left on the stack means a helper
    // popped too little; lua_close then frees everything the test created.
    void TearDown() override {
        EXPECT_EQ(lua_gettop(m_state), 0);
        lua_close(m_state);
    }
    // Runs a chunk; the error text, or "" on success.
    std::string Run(const std::string& code) {
        std::string error;
        // A chunk that doesn't compile is not called, because || stops at the first failure.
        // Either failure leaves exactly one message on the stack, and a successful call asks for
        // no results, so the pop belongs only in this branch.
        if (luaL_loadstring(m_state, code.c_str()) != 0 || lua_pcall(m_state, 0, 0, 0) != 0) {
            // Copied before the pop, since Lua may collect the string once the stack no longer
            // holds it.
            error = lua_tostring(m_state, -1);
            lua_pop(m_state, 1);
        }
        return error;
    }
    // Calls pluto.unpersist({}, bytes); the error text, or "" on success.
    std::string Unpersist(const std::string& bytes) {
        // Calls the C function directly instead of through a chunk, so the bytes can hold zeros
        // and anything else without being quoted as Lua source.
        lua_pushcfunction(m_state, PlutoUnpersist);
        lua_newtable(m_state);
        lua_pushlstring(m_state, bytes.data(), bytes.size());
        std::string error;
        // With one result asked for, success leaves the value and failure leaves the message. One
        // slot is filled either way, so the single pop below serves both.
        if (lua_pcall(m_state, 2, 1, 0) != 0) error = lua_tostring(m_state, -1);
        lua_pop(m_state, 1);
        return error;
    }
    // Run discards results, so the string travels through the global "persisted". It is read with
    // its length, because persisted data contains zero bytes that would cut a plain C string
    // short.
    std::string Persisted(const char* expression) {
        EXPECT_EQ(Run(std::string("persisted = pluto.persist({}, ") + expression + ")"), "");
        lua_getglobal(m_state, "persisted");
        size_t length = 0;
        const char* bytes = lua_tolstring(m_state, -1, &length);
        std::string out(bytes, length);
        lua_pop(m_state, 1);
        return out;
    }

    lua_State* m_state = nullptr;
};

// A case passes when its code runs to the end. A failing assert, or an error raised by pluto
// itself, comes back from Run as text and is shown by the comparison with "".
struct SRoundTrip {
    const char* label;
    // Lua statements that assert what must hold.
    const char* code;
};

// Deriving from the fixture gives every case a fresh state, so globals set by one case can't reach
// another.
class PlutoRoundTrip : public Pluto, public ::testing::WithParamInterface<SRoundTrip> {};

TEST_P(PlutoRoundTrip, KeepsTheValue) { EXPECT_EQ(Run(GetParam().code), ""); }

// Adjacent literals join without a line break, so a piece ending in a word or number needs a
// trailing space, and a Lua line comment would swallow the rest. In chainOfSharedUpvalues, a, b, c
// start as 1, 2, 3: t[2]() makes b 20, t[3]() sets c to 0 and a to 7, so t[1]() gives 7 + 20 = 27
// and t[2]() gives 200 + 0. In manyClosuresOnOneUpvalue the calls add 1, 500 and 2, hence 503. For
// permanents, the first table maps value to key and the second maps key back to value.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlutoRoundTrip,
    ::testing::Values(
        SRoundTrip{"scalars",
                   "assert(roundtrip(nil) == nil) assert(roundtrip(true) == true) assert(roundtrip(false) == false)"
                   "assert(roundtrip(-0.25) == -0.25) assert(roundtrip(1e308) == 1e308)"
                   "assert(1 / roundtrip(-0.0) < 0) local nan = roundtrip(0 / 0) assert(nan ~= nan)"
                   "assert(roundtrip('') == '') assert(roundtrip('a\\0b\\255') == 'a\\0b\\255')"
                   "assert(roundtrip(string.rep('x', 100000)) == string.rep('x', 100000))"},
        SRoundTrip{"tableOfKinds",
                   "local t = roundtrip({1, 'two', true, [2.5] = false, [true] = 'yes', k = {deep = {er = 3}}})"
                   "assert(t[1] == 1 and t[2] == 'two' and t[3] == true and t[2.5] == false)"
                   "assert(t[true] == 'yes' and t.k.deep.er == 3)"},
        SRoundTrip{"cyclesAndSharedReferences",
                   "local a, b, s = {}, {}, {} a.b = b b.a = a a.x = s a.y = s a[a] = a "
                   "local c = roundtrip(a) assert(c.b.a == c and c.x == c.y and c.x ~= s and c[c] == c)"},
        SRoundTrip{"metatables",
                   "local mt = {__index = function(_, k) return k .. '!' end} "
                   "local t = roundtrip({setmetatable({}, mt), setmetatable({}, mt)}) "
                   "assert(t[1].hi == 'hi!' and getmetatable(t[1]) == getmetatable(t[2]))"},
        SRoundTrip{"closuresShareTheirUpvalue",
                   "local t = sample() t.inc() local c = roundtrip(t) "
                   "assert(c.get() == 1) c.inc(2) assert(c.get() == 3) local _, log = c.get() "
                   "assert(#log == 2 and log[2] == 3) assert(t.get() == 1, 'the original is its own') "
                   "assert(c.self == c and c.n == 1.5 and c.s == 'a\\0b' and c.missing == 'missing missing')"},
        SRoundTrip{"sharedNilUpvalue",
                   "local x local f, g = function() return x end, function(v) x = v end "
                   "local c = roundtrip({f, g}) c[2](5) assert(c[1]() == 5 and f() == nil)"},
        SRoundTrip{"recursiveFunction",
                   "local function fact(n) if n < 2 then return 1 end return n * fact(n - 1) end "
                   "assert(roundtrip(fact)(5) == 120)"},
        SRoundTrip{"separateClosuresStaySeparate",
                   "local function make() local n = 0 return function() n = n + 1 return n end end "
                   "local a, b = make(), make() a() local c = roundtrip({a, b, a}) "
                   "assert(c[1]() == 2 and c[2]() == 1 and c[3] == c[1])"},
        SRoundTrip{"manyClosuresOnOneUpvalue",
                   "local n = 0 local fs = {} for i = 1, 500 do fs[i] = function() n = n + i return n end end "
                   "local c = roundtrip(fs) c[1]() c[500]() assert(c[2]() == 503)"},
        SRoundTrip{"chainOfSharedUpvalues",
                   "local a, b, c = 1, 2, 3 local f1 = function() return a + b end "
                   "local f2 = function() b = b * 10 return b + c end local f3 = function() c = 0 a = 7 end "
                   "local t = roundtrip({f1, f2, f3}) t[2]() t[3]() assert(t[1]() == 27 and t[2]() == 200)"},
        SRoundTrip{"permanents",
                   "local t = roundtrip({print, io.stdout, p = print}, {[print] = 'print', [io.stdout] = 1}, "
                   "{print = print, [1] = io.stdout}) assert(t[1] == print and t[2] == io.stdout and t.p == print)"},
        SRoundTrip{"persistAgain", "local c = roundtrip(roundtrip(sample())) c.inc() c.inc() assert(c.get() == 2)"}),
    [](const ::testing::TestParamInfo<SRoundTrip>& test) { return std::string(test.param.label); });

// The code is expected to fail; only a part of the message is compared, so the position Lua puts
// in front of it doesn't matter.
struct SRefusal {
    const char* label;
    const char* code;
    // Part of the error message.
    const char* error;
};

class PlutoRefuses : public Pluto, public ::testing::WithParamInterface<SRefusal> {};

// Code that raises no error gives an empty string, in which the expected part isn't found, so a
// value accepted by mistake fails here as well.
TEST_P(PlutoRefuses, WithAnErrorNamingTheValue) {
    const std::string error = Run(GetParam().code);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// Several cases pin down the path in the message: a name-like key follows a dot, a number stands
// in brackets, and a key with a space is also quoted. In tooDeep the 5000 nested tables must end
// in a Lua error instead of using up the C stack.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlutoRefuses,
    ::testing::Values(
        SRefusal{"cFunction", "pluto.persist({}, {a = {print}})",
                 "value.a[1] is a C function and not in the permanents"},
        SRefusal{"userdata", "pluto.persist({}, {['the out'] = io.stdout})",
                 "value[\"the out\"] is a userdata and not in the permanents"},
        SRefusal{"thread", "pluto.persist({}, coroutine.create(function() end))", "value is a thread"},
        SRefusal{"inUpvalue", "local p = print pluto.persist({}, function() p() end)",
                 "upvalue p of a function is a C function"},
        SRefusal{"inMetatable", "pluto.persist({}, setmetatable({}, {__gc = print}))",
                 "value(metatable).__gc is a C function"},
        SRefusal{"tableKeyPermanent", "pluto.persist({[print] = {}}, print)", "permanent key that is not"},
        SRefusal{"tooDeep", "local t = {} local r = t for i = 1, 5000 do t.n = {} t = t.n end pluto.persist({}, r)",
                 "nests too deeply"},
        SRefusal{"missingPermanent", "pluto.unpersist({}, pluto.persist({[print] = 'p'}, print))",
                 "not in the permanents table"},
        SRefusal{"notAString", "pluto.unpersist({}, 'hello')", "not a string made by pluto.persist"},
        SRefusal{"permanentsNotATable", "pluto.persist(nil, 1)", "table expected"}),
    [](const ::testing::TestParamInfo<SRefusal>& test) { return std::string(test.param.label); });

// The same string with its checksum made to fit, so the reader's own checks
// are what must catch the damage.
std::string Resealed(std::string bytes) {
    // Too short to hold a checksum, so there is nothing to reseal; the string goes back unchanged
    // and the reader must refuse it by its length.
    if (bytes.size() < pluto::kHeaderSize) return bytes;
    const auto* payload = reinterpret_cast<const uint8_t*>(bytes.data() + pluto::kHeaderSize);
    // Covers only what follows the header. Damage to the magic is therefore not repaired, while
    // damage to the stored checksum is overwritten below.
    const uint32_t crc = Crc32(0, std::span(payload, bytes.size() - pluto::kHeaderSize));
    // Bytes 4 to 7 take the checksum, lowest byte first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i) bytes[4 + static_cast<size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return bytes;
}

TEST_F(Pluto, TruncatedStringsRaiseErrors) {
    const std::string good = Persisted("sample()");
    // The whole string must load first, or the refusals below would say nothing about the cutting.
    ASSERT_EQ(Unpersist(good), "");
    // Tries every length from empty to one byte short. The plain cut may be caught by the
    // checksum; the resealed one must be caught when the reader runs out of bytes.
    for (size_t size = 0; size < good.size(); ++size) {
        const std::string cut = good.substr(0, size);
        EXPECT_NE(Unpersist(cut), "") << "cut at " << size;
        EXPECT_NE(Unpersist(Resealed(cut)), "") << "cut and resealed at " << size;
    }
    // One byte too many, with a fitting checksum, so the check for leftover bytes is the one that
    // must answer.
    EXPECT_NE(Unpersist(Resealed(good + "x")).find("bytes follow"), std::string::npos);
}

TEST_F(Pluto, BitFlippedStringsRaiseErrorsOrLoadButNeverCrash) {
    const std::string good = Persisted("{sample(), sample(), 'tail'}");
    int loaded = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        // The masks are 1, 8 and 128, so each byte is changed in its lowest, a middle and its
        // highest bit.
        for (int bit : {0, 3, 7}) {
            std::string flipped = good;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
            // Without resealing every flip must be refused, as a CRC notices any single changed
            // bit.
            EXPECT_NE(Unpersist(flipped), "") << "byte " << at << " bit " << bit;
            // Past the checksum only the reader stands in the way: an error
            // or some value, never a crash.
            if (Unpersist(Resealed(flipped)).empty()) ++loaded;
        }
    }
    // Some resealed flips may load, such as one in the checksum bytes, which resealing simply
    // undoes. If all three per byte loaded, the reader would be checking nothing.
    EXPECT_LT(loaded, static_cast<int>(good.size() * 3));
}

TEST_F(Pluto, HostileSizesAreCheckedAgainstTheString) {
    // Counts and sizes far beyond the string's end.
    const std::string header(pluto::kMagic, sizeof pluto::kMagic);
    // Read lowest byte first this is 0x7FFFFFFF, the largest positive 32-bit number.
    const std::string big = "\xff\xff\xff\x7f";
    const std::string zero(4, '\0');
    // The "0000" only holds the place that Resealed fills with the checksum. After it come the
    // upvalue count, the function count, the functions and then the value, so each case is valid
    // up to the field it spoils. Literals with zeros inside need an explicit length, or they would
    // end at the first one.
    const std::string cases[] = {
        header + "0000" + big + zero,                               // upvalue count
        header + "0000" + zero + big,                               // function count
        header + "0000" + zero + std::string("\1\0\0\0", 4) + big,  // function size
        header + "0000" + zero + zero + "\x04" + big,               // string size
        header + "0000" + zero + zero + "\x06" + zero,              // reference to no table
        header + "0000" + zero + zero + "\x07" + zero,              // reference to no function
        header + "0000" + zero + zero + "\x05\x02",                 // metatable that is no table
        header + "0000" + zero + zero + "\x09",                     // unknown kind
    };
    for (const std::string& bytes : cases) EXPECT_NE(Unpersist(Resealed(bytes)), "") << testing::PrintToString(bytes);
}

// Builds a string with no upvalues and one function whose body is 10 characters of Lua source,
// then a value referring to that function. Lua's own loader takes source as well as bytecode, so
// the refusal has to come from pluto, and the message shows which check answered.
TEST_F(Pluto, SourceTextInPlaceOfAFunctionIsRefused) {
    std::string payload(4, '\0');  // upvalues
    payload += std::string("\1\0\0\0", 4);
    const std::string source = "os.exit(3)";
    payload += std::string(1, static_cast<char>(source.size())) + std::string(3, '\0') + source + '\0';
    payload += "\x07" + std::string(4, '\0');
    const std::string bytes = std::string(pluto::kMagic, sizeof pluto::kMagic) + "0000" + payload;
    EXPECT_NE(Unpersist(Resealed(bytes)).find("not compiled Lua"), std::string::npos);
}

}  // namespace
}  // namespace velmora
