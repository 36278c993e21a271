/*
 * Pins down the archive format from both sides: what CArchive writes is compared with bytes worked
 * out by hand, and its reader is fed both its own output and damaged or foreign bytes. An archive
 * is a field count, then one id and offset pair per field in ascending id order, then the data;
 * numbers are little-endian. Id 0 appends data with no table entry, which is how elements and
 * unnamed values are stored. Reads return true on failure, so success is checked with EXPECT_FALSE
 * throughout.
 */
#include "file/archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <set>

#include "script/script_block.h"

using namespace velmora;
using Bytes = std::vector<uint8_t>;

TEST(Archive, EncodingsMatchHandWrittenBytes) {
    struct Case {
        const char* what;
        std::function<void(CArchive&)> write;
        Bytes expected;
    };
    // Under id 0 the table count stays 0 and the data starts at byte 4. One field with an id adds
    // 8 table bytes, so its data starts at 4 + 8 = 12, the offset stored in the second case.
    const std::vector<Case> cases = {
        {"int without id", [](CArchive& a) { a.Write(0, int32_t{0x01020304}); }, {0, 0, 0, 0, 4, 3, 2, 1}},
        {"int with id",
         [](CArchive& a) { a.Write(7, int32_t{-1}); },
         {1, 0, 0, 0, 7, 0, 0, 0, 12, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"bool and byte",
         [](CArchive& a) {
             a.Write(0, true);
             a.Write(0, uint8_t{9});
         },
         {0, 0, 0, 0, 1, 9}},
        {"string", [](CArchive& a) { a.Write(0, std::string("ab")); }, {0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}},
        {"list",
         [](CArchive& a) {
             a.Write(0, std::vector<int32_t>{5, 6});
         },
         {0, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}},
        {"map in key order",
         [](CArchive& a) {
             // Each key is a length and its characters, followed by a one-byte bool. The
             // initializer names "b" first, but std::map iterates from "a", so the bytes do not
             // depend on insertion order.
             a.Write(0, std::map<std::string, bool>{{"b", false}, {"a", true}});
         },
         {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 1, 0, 0, 0, 'b', 0}},
        {"ids in ascending order, offsets from archive start",
         [](CArchive& a) {
             // Only the table is sorted; the data keeps the order of the writes. With two entries
             // the data starts at 4 + 2 * 8 = 20, so id 9 gets offset 20 and id 2, written second,
             // gets 21.
             a.Write(9, true);
             a.Write(2, false);
         },
         {2, 0, 0, 0, 2, 0, 0, 0, 21, 0, 0, 0, 9, 0, 0, 0, 20, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        CArchive a;
        c.write(a);
        EXPECT_EQ(a.Finish(), c.expected) << c.what;
    }
}

TEST(Archive, NestedObjectIsLengthPrefixedArchive) {
    CScriptBlock block("lyc", 3);
    block.params.Set("id", "bg");
    CArchive a;
    a.WriteObject(0, block);
    Bytes bytes = a.Finish();
    // outer table (4) + length (4) + nested table 3 entries (4 + 24) + data
    const Bytes nestedData = {3, 0, 0, 0,                 // line
                              3, 0, 0, 0, 'l', 'y', 'c',  // name
                              1, 0, 0, 0, 2,   0,   0,   0, 'i', 'd', 2, 0, 0, 0, 'b', 'g'};
    ASSERT_EQ(bytes.size(), 4 + 4 + 28 + nestedData.size());
    // The nested size is 28 + 27 = 55, which fits in the lowest byte of the length field, so
    // comparing that one byte is enough.
    EXPECT_EQ(bytes[4], 28 + nestedData.size());
    EXPECT_EQ(Bytes(bytes.end() - nestedData.size(), bytes.end()), nestedData);

    CArchive r(bytes);
    CScriptBlock back;
    EXPECT_FALSE(r.ReadObject(0, back));
    EXPECT_EQ(back, block);
}

TEST(Archive, MissingIdLeavesDefaultAndIsNoFailure) {
    CArchive w;
    w.Write(1, int32_t{42});
    Bytes bytes = w.Finish();
    CArchive r(bytes);
    int32_t present = 0, missing = 77;
    std::string text = "keep";
    EXPECT_FALSE(r.Read(1, present));
    // The return value does not tell an absent id from one that was read. Callers set the default
    // beforehand and rely on it being left alone, as 77 is here.
    EXPECT_FALSE(r.Read(2, missing));
    EXPECT_FALSE(r.Read(3, text));
    EXPECT_EQ(present, 42);
    EXPECT_EQ(missing, 77);
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(r.Failed());
}

TEST(Archive, RoundTripOfNestedContainers) {
    std::map<std::string, std::vector<CScriptBlock>> records;
    records["bg"].emplace_back("lyc", 1);
    records["bg"].back().params.Set("file", "room");
    records["chara"].emplace_back("lyprop", 2);
    std::deque<std::set<int32_t>> queue = {{1, 2}, {}};
    std::map<std::string, std::pair<bool, std::string>> pairs = {{"msg", {true, "auto"}}};

    CArchive w;
    w.Write(26, records);
    w.Write(4, queue);
    w.Write(19, pairs);
    Bytes bytes = w.Finish();

    CArchive r(bytes);
    decltype(records) records2;
    decltype(queue) queue2;
    decltype(pairs) pairs2;
    // The fields are read in another order than they were written (26, 4, 19), so each has to be
    // found through the table and not by reading on from the last one.
    EXPECT_FALSE(r.Read(19, pairs2));
    EXPECT_FALSE(r.Read(26, records2));
    EXPECT_FALSE(r.Read(4, queue2));
    EXPECT_EQ(records2, records);
    EXPECT_EQ(queue2, queue);
    EXPECT_EQ(pairs2, pairs);
}

TEST(Archive, OldTextElementBecomesPrint) {
    CArchive w;
    w.Write(1, int32_t{0});
    w.Write(3, std::string("hello"));
    Bytes bytes = w.Finish();
    CArchive r(bytes);
    CScriptBlock b;
    b.Load(r);
    // Neither "print" nor "data" occurs in the bytes; Load supplies both for a string stored under
    // id 3.
    EXPECT_EQ(b.name, "print");
    EXPECT_EQ(b.Get("data"), "hello");
}

TEST(Archive, CorruptLengthsFailWithoutChangingDestination) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The first two cases break the table itself. The others have a whole table for id 1 and go
    // wrong at its offset or at the length found there. Each input is read as a string, a list and
    // string pairs, since all three begin with a 32-bit length or count.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"table count beyond bytes", {0xFF, 0xFF, 0xFF, 0x7F}},
        {"string length beyond bytes", {1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 0xFF, 0xFF, 0, 0, 'a'}},
        {"offset beyond bytes", {1, 0, 0, 0, 1, 0, 0, 0, 99, 0, 0, 0}},
        {"list count beyond bytes", {1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        // Each read gets an archive of its own, so a failure in one cannot decide the outcome of
        // the next.
        CArchive r(c.bytes);
        std::string s = "unchanged";
        std::vector<std::string> list = {"kept"};
        r.Read(1, s);
        CArchive r2(c.bytes);
        r2.Read(1, list);
        CArchive r3(c.bytes);
        CStringPairs pairs;
        r3.Read(1, pairs);
        EXPECT_EQ(s, "unchanged") << c.what;
        EXPECT_EQ(list, std::vector<std::string>{"kept"}) << c.what;
        EXPECT_EQ(pairs.Size(), 0u) << c.what;
    }
}

// A count is checked against the bytes its elements need at least, before
// anything is allocated; offsets out of the bytes fail the whole archive.
TEST(Archive, CountsNeedTheirBytesAndOffsetsLieInside) {
    // One field (id 1 at offset 12) holding a count of 4 and then 12 bytes:
    // enough for four bytes, for three ints, not for four ints.
    Bytes four = {1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 4, 0, 0, 0};
    // The field is now a count of 4 followed by 12 bytes of value 1, 28 bytes in all with the
    // table.
    four.resize(four.size() + 12, 1);
    struct Case {
        const char* what;
        std::function<bool(CArchive&)> read;
        bool fails;
    };
    // The minimum per element decides: 1 byte for a byte or bool (4 of 12 used), 4 for an int (16
    // needed), 8 for a pair of ints (32 needed) and 2 for a pair of bytes (8 used). Bytes left
    // over after the elements are no failure.
    const Case cases[] = {
        {"4 bytes in 12",
         [](CArchive& a) {
             std::vector<uint8_t> v;
             return a.Read(1, v);
         },
         false},
        {"4 bools in 12",
         [](CArchive& a) {
             std::list<bool> v;
             return a.Read(1, v);
         },
         false},
        {"4 ints in 12",
         [](CArchive& a) {
             std::set<int> v;
             return a.Read(1, v);
         },
         true},
        {"4 strings in 12",
         [](CArchive& a) {
             // Even an empty string takes its 4-byte length, so four strings need at least 16
             // bytes.
             std::vector<std::string> v;
             return a.Read(1, v);
         },
         true},
        {"4 int pairs in 12",
         [](CArchive& a) {
             std::map<int, int> v;
             return a.Read(1, v);
         },
         true},
        {"4 byte pairs in 12",
         [](CArchive& a) {
             // All four keys are 1, so this also shows that repeated keys are accepted.
             std::map<uint8_t, bool> v;
             return a.Read(1, v);
         },
         false},
        {"4 string pairs in 12",
         [](CArchive& a) {
             CStringPairs v;
             return a.Read(1, v);
         },
         true},
    };
    for (const auto& c : cases) {
        CArchive archive(four);
        EXPECT_EQ(c.read(archive), c.fails) << c.what;
        EXPECT_EQ(archive.Failed(), c.fails) << c.what;
    }

    // An offset at or past the end fails the archive even for other ids.
    for (uint8_t offset : {24, 25, 200}) {
        // The archive is 24 bytes long: 4 + 2 * 8 of table and one int at 20. Id 1 is intact and
        // only id 2 has the bad offset; 24 is the first position past the last byte.
        const Bytes bytes = {2, 0, 0, 0, 1, 0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0, offset, 0, 0, 0, 7, 0, 0, 0};
        CArchive archive(bytes);
        EXPECT_TRUE(archive.Failed()) << int(offset);
        EXPECT_FALSE(archive.Has(1)) << int(offset);
    }
}

// A map from another writer may list its keys in any order and more than
// once: it reads back sorted, the last value of a key winning.
TEST(Archive, MapKeysOutOfOrderOrRepeated) {
    // At offset 12 stands the count 5, then the pairs 3-30, 1-10, 3-31, 2-20 and 4-40. Key 3 comes
    // twice and must end up as 31.
    const Bytes bytes = {1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 5, 0, 0, 0, 3, 30, 1, 10, 3, 31, 2, 20, 4, 40};
    CArchive archive(bytes);
    std::map<uint8_t, uint8_t> map;
    ASSERT_FALSE(archive.Read(1, map));
    EXPECT_EQ(map, (std::map<uint8_t, uint8_t>{{1, 10}, {2, 20}, {3, 31}, {4, 40}}));
}

// The elements one archive may read are capped, nested objects included.
TEST(Archive, ElementsPerArchiveAreCapped) {
    CArchive writer;
    // Just over half the cap: one such list fits, but two together pass the cap by one or two
    // elements. The second read can therefore fail only if the count runs on across reads.
    std::vector<uint8_t> many(CArchive::kMaxElements / 2 + 1, 1);
    writer.Write(1, many);
    writer.Write(2, many);
    const Bytes bytes = writer.Finish();
    CArchive reader(bytes);
    std::vector<uint8_t> first, second;
    EXPECT_FALSE(reader.Read(1, first));
    EXPECT_TRUE(reader.Read(2, second));
    EXPECT_EQ(first.size(), many.size());
    EXPECT_TRUE(second.empty());
}

// Objects are written into their parent's buffer, their tables put in front
// afterwards: the bytes must be those of an object written on its own and
// copied in, however deep, and whether the archive is finished by copy or
// handed over.
TEST(Archive, NestedObjectsAndFinishingGiveTheSameBytes) {
    class CObject : public ISerializable {
    public:
        CObject(int depth, bool verbatim) : m_depth(depth), m_verbatim(verbatim) {}
        // The ids are written in descending order, so the table must be sorted, and a string goes
        // before the child, so the child never begins at the start of its parent's data.
        void Save(CArchive& a) const override {
            a.Write(5, std::string("before"));
            if (m_depth > 0) a.WriteObject(2, CObject(m_depth - 1, m_verbatim));
            a.Write(1, std::vector<int32_t>(3, m_depth));
            // SetVerbatim comes last on purpose: it must discard the fields and the child already
            // written at this level, leaving just the five given bytes, while the parents around
            // it stay intact.
            if (m_verbatim && m_depth == 1) a.SetVerbatim(Bytes{0, 0, 0, 0, 7});
        }
        void Load(CArchive&) override {}

    private:
        int m_depth;
        bool m_verbatim;
    };
    // The same object, finished apart and copied in as its parent would.
    std::function<Bytes(int, bool)> expected = [&](int depth, bool verbatim) {
        if (verbatim && depth == 1) return Bytes{0, 0, 0, 0, 7};
        Bytes data;
        // Appends to whatever data holds at the time of the call, which the swap further down
        // relies on.
        auto put32 = [&data](uint32_t v) {
            for (int i = 0; i < 4; ++i) data.push_back(uint8_t(v >> (8 * i)));
        };
        std::map<int, uint32_t> table;
        table[5] = uint32_t(data.size());
        put32(6);
        data.insert(data.end(), {'b', 'e', 'f', 'o', 'r', 'e'});
        if (depth > 0) {
            table[2] = uint32_t(data.size());
            const Bytes inner = expected(depth - 1, verbatim);
            put32(uint32_t(inner.size()));
            data.insert(data.end(), inner.begin(), inner.end());
        }
        table[1] = uint32_t(data.size());
        put32(3);
        for (int i = 0; i < 3; ++i) put32(uint32_t(depth));
        Bytes out;
        // The fields move to out and data is left empty, so put32 now writes the table; the fields
        // are appended after it.
        std::swap(out, data);
        put32(uint32_t(table.size()));
        for (const auto& [id, at] : table) {
            put32(uint32_t(id));
            // The positions were noted from the start of the fields, so they shift by the size of
            // the table: 4 + 8 * 3 = 28 with a child, 4 + 8 * 2 = 20 without.
            put32(at + 4 + 8 * uint32_t(table.size()));
        }
        data.insert(data.end(), out.begin(), out.end());
        return data;
    };
    for (bool verbatim : {false, true}) {
        // Depth 0 has no child and is never verbatim, depth 1 is verbatim at the top, and depth 3
        // has the verbatim object two levels down.
        for (int depth : {0, 1, 3}) {
            CArchive copied, handed;
            for (CArchive* a : {&copied, &handed}) {
                a->Write(3, true);
                a->WriteObject(4, CObject(depth, verbatim));
            }
            const Bytes bytes = copied.Finish();
            EXPECT_EQ(std::move(handed).Finish(), bytes) << depth << verbatim;
            // Outer table of two, the bool, the object's size, the object.
            Bytes inner(bytes.begin() + 4 + 16 + 1 + 4, bytes.end());
            EXPECT_EQ(inner, expected(depth, verbatim)) << depth << verbatim;
            // The size field follows the table (4 + 16) and the bool, hence byte 21. Three of its
            // bytes are enough for objects this small.
            const uint32_t size = uint32_t(bytes[21]) | uint32_t(bytes[22]) << 8 | uint32_t(bytes[23]) << 16;
            EXPECT_EQ(size, inner.size()) << depth << verbatim;
        }
    }
}

// A container written element by element is the container written whole;
// string pairs read in place are the map read whole.
TEST(Archive, ElementByElementAndInPlace) {
    // Empty strings and embedded zero bytes show that lengths, not terminators, delimit the text;
    // the explicit length 3 keeps what follows the zero.
    const std::map<std::string, std::string> map = {
        {"", "empty"}, {"a", ""}, {std::string("b\0c", 3), std::string("x\0y", 3)}};
    CArchive whole, parts;
    whole.Write(2, map);
    // WriteCount makes the table entry for id 2; the strings then go in under id 0, which adds no
    // further entries. Name and text must alternate in map order to match the whole write.
    parts.WriteCount(2, map.size());
    for (const auto& [name, text] : map) {
        parts.WriteString(0, name);
        parts.WriteString(0, text);
    }
    const Bytes bytes = whole.Finish();
    ASSERT_EQ(parts.Finish(), bytes);

    CArchive reader(bytes);
    CStringPairs pairs;
    ASSERT_FALSE(reader.Read(2, pairs));
    std::map<std::string, std::string> back;
    // emplace builds strings of its own from the views, so back does not depend on the memory
    // behind pairs.
    pairs.ForEach([&back](std::string_view name, std::string_view text) { back.emplace(name, text); });
    EXPECT_EQ(pairs.Size(), map.size());
    EXPECT_EQ(back, map);
    // A missing id reads as no pairs and is no failure.
    CStringPairs none;
    EXPECT_FALSE(reader.Read(9, none));
    EXPECT_EQ(none.Size(), 0u);
}
