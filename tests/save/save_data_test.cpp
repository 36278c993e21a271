/*
 * Checks how CSaveData writes and loads shared, system and game files, and how CSaveRecords
 * merges, stores and vets the tags of a saved game. The CSaveData tests share a fixture that hands
 * a fake host to m_data and keeps a raw pointer to it, so a test can set state, write, change the
 * state, load and compare. Load calls return true on failure, so EXPECT_FALSE on a load means it
 * succeeded. A parameterized group damages a saveg.dat of known layout at chosen offsets. The
 * CSaveRecords tests need neither host nor files and work on archives in memory.
 */
#include "save/save_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/file_system.h"
#include "save_test_util.h"

namespace velmora {
namespace {

using test::Bytes;

// Stands in for the engine: a marker string is its whole saved game.
class CFakeHost : public ISaveDataHost {
public:
    CVelmoraVariables variables{2};
    std::map<std::string, std::set<int>> alreadyRead;
    std::map<std::string, std::string> handlers;
    std::string marker;
    // Counts only loads that succeeded, so a test can tell a refused load from one that happened
    // to leave the marker alone.
    int gamesLoaded = 0;
    // Runs inside LoadGame, as the replayed tags of a game do.
    std::function<void()> duringLoad;

    // The marker goes under id 1, the id LoadGame reads back. The flag under id 2 is written but
    // never read here.
    void SaveGameFields(CArchive& archive, bool withBacklog) override {
        archive.Write(1, marker);
        archive.Write(2, withBacklog);
    }
    bool LoadGame(CArchive& archive) override {
        // Reads into a copy, so a failed archive leaves marker as it was. True reports the
        // failure, as in CSaveData::LoadFile.
        std::string loaded = marker;
        archive.Read(1, loaded);
        if (archive.Failed()) return true;
        marker = loaded;
        ++gamesLoaded;
        // Once: the nested load it may make does not run it again.
        if (auto run = std::exchange(duringLoad, nullptr)) run();
        return false;
    }
    CVelmoraVariables& Variables() override { return variables; }
    std::map<std::string, std::set<int>>& AlreadyRead() override { return alreadyRead; }
    // Returns a reference into the map, so the caller can clear a handler in place. Asking for an
    // unknown event adds an empty entry.
    std::string& LuaHandler(const std::string& event) override { return handlers[event]; }
};

class SaveDataTest : public ::testing::Test {
protected:
    SaveDataTest() {
        auto owned = std::make_unique<CFakeHost>();
        // The raw pointer is taken before the move, which leaves owned null. From then on m_data
        // owns the host, so m_host is valid only while m_data keeps it.
        m_host = owned.get();
        m_data.SetHost(std::move(owned));
    }
    // The injected write failure is state outside the fixture. Resetting it here also covers a
    // test that an ASSERT ends early; otherwise the next test's writes could fail.
    ~SaveDataTest() override { platform::FailAtomicWritesAfter(-1); }

    // Declared before m_data, so it is built first and destroyed last: the directory is there for
    // the whole life of the save object.
    test::CTempSaveDir m_dir;
    CSaveData m_data;
    CFakeHost* m_host;
};

// Pins the exact bytes. Each file has a signature and version 1000 (0xE8 + 3 * 256), then a table
// of ids and offsets counted from the end of the header. Two entries take 4 + 2 * 8 = 20 bytes, so
// id 1 starts at 20; its data is 4 + 4 + 5 + 4 + 4 = 21 bytes long, so id 2 starts at 41.
TEST_F(SaveDataTest, GlobalFileBytes) {
    m_host->alreadyRead["a.iet"] = {1};
    m_host->variables.SetInt("g.x", 5);
    m_host->variables.SetInt("s.y", 2);
    // An f. variable belongs in neither file; the byte comparisons below would fail if it were
    // written.
    m_host->variables.SetInt("f.z", 3);
    m_data.WriteSystemData(false);
    EXPECT_EQ(m_dir.Read("saveg.dat"),
              Bytes({'B', 'O', 'W', 'G', 0xE8, 3, 0, 0,                                                     // header
                     2,   0,   0,   0,   1,    0, 0, 0, 20,  0,   0,   0,   2,   0, 0, 0,  41, 0, 0, 0,     // table
                     1,   0,   0,   0,   5,    0, 0, 0, 'a', '.', 'i', 'e', 't', 1, 0, 0,  0,  1, 0, 0, 0,  // id 1
                     1,   0,   0,   0,   3,    0, 0, 0, 'g', '.', 'x', 1,   0,   0, 0, '5'}));              // id 2
    // The s. variables go here in the same map form. With one table entry the data starts at 4 + 8
    // = 12.
    EXPECT_EQ(m_dir.Read("system.dat"), Bytes({'B', 'O', 'W', 'X', 0xE8, 3, 0, 0,                           //
                                               1,   0,   0,   0,   1,    0, 0, 0, 12,  0,   0,   0,         //
                                               1,   0,   0,   0,   3,    0, 0, 0, 's', '.', 'y', 1, 0, 0, 0, '2'}));
    // Writing clears the change flag that setting g.x had raised.
    EXPECT_FALSE(m_host->variables.IsGlobalDataChanged());
}

// With false, WriteSystemData writes both files or neither, and only a changed g. variable
// triggers it. With true it writes regardless.
TEST_F(SaveDataTest, SystemDataOnlyAfterAGlobalChangeUnlessFinal) {
    m_host->variables.SetInt("s.a", 1);
    m_data.WriteSystemData(false);
    EXPECT_FALSE(m_dir.Exists("saveg.dat"));
    EXPECT_FALSE(m_dir.Exists("system.dat"));
    m_data.WriteSystemData(true);
    EXPECT_TRUE(m_dir.Exists("saveg.dat"));
    EXPECT_TRUE(m_dir.Exists("system.dat"));

    // Both files are removed so that finding them again proves a new write, not a leftover from
    // the forced one.
    m_dir.Remove("saveg.dat");
    m_dir.Remove("system.dat");
    m_host->variables.SetInt("g.a", 1);
    m_data.WriteSystemData(false);
    EXPECT_TRUE(m_dir.Exists("saveg.dat"));
    EXPECT_TRUE(m_dir.Exists("system.dat"));
    m_dir.Remove("saveg.dat");
    m_data.WriteSystemData(false);
    EXPECT_FALSE(m_dir.Exists("saveg.dat")) << "the change was written already";
}

// The file holds values as text, so the integer 5 returns as the string "5". Loading must not
// raise the change flag, or the next WriteSystemData(false) would write the files again for
// nothing.
TEST_F(SaveDataTest, GlobalValuesComeBackAsStringsWithoutCountingAsChange) {
    m_host->variables.SetInt("g.n", 5);
    m_host->alreadyRead["main.iet"] = {0, 3};
    m_data.WriteSystemData(true);

    // A second host and CSaveData start empty, so whatever they hold afterwards came from the
    // file.
    auto owned = std::make_unique<CFakeHost>();
    CFakeHost* fresh = owned.get();
    CSaveData other;
    other.SetHost(std::move(owned));
    ASSERT_FALSE(other.LoadFile("saveg.dat"));
    CVariant* n = fresh->variables.Find("g.n");
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->IsString());
    EXPECT_EQ(n->ToString(), "5");
    EXPECT_EQ(fresh->alreadyRead["main.iet"], (std::set<int>{0, 3}));
    EXPECT_FALSE(fresh->variables.IsGlobalDataChanged());
    EXPECT_EQ(other.FileVersion(), 1000);
}

// LoadFile without a kind argument goes by the signature in the file, so a game saved under the
// shared file's name still loads as a game.
TEST_F(SaveDataTest, KindComesFromTheFileNotItsName) {
    m_host->marker = "chapter 2";
    m_data.SaveGame("saveg.dat", false);
    m_host->marker = "now";
    ASSERT_FALSE(m_data.LoadFile("saveg.dat"));
    EXPECT_EQ(m_host->marker, "chapter 2");
    EXPECT_EQ(m_host->gamesLoaded, 1);
}

// A saved game stored as saveg.dat or system.dat must not be loaded as a
// game at start (that load starts the engine again, which reads it again).
TEST_F(SaveDataTest, SharedAndSystemDataAcceptOnlyTheirOwnKind) {
    m_host->marker = "a game";
    m_data.SaveGame("saveg.dat", false);
    m_data.SaveGame("system.dat", false);
    m_host->marker = "now";
    // True means refused. The unchanged marker and the zero count show that the host's LoadGame
    // was never reached.
    EXPECT_TRUE(m_data.LoadFile("saveg.dat", SAVE_KIND_GLOBAL));
    EXPECT_TRUE(m_data.LoadFile("system.dat", SAVE_KIND_SYSTEM));
    EXPECT_EQ(m_host->marker, "now");
    EXPECT_EQ(m_host->gamesLoaded, 0);

    // The forced write replaces both saved games with files of the proper kinds. Each is then
    // refused when asked for as the other kind and accepted as its own.
    m_host->variables.SetString("g.a", "1");
    m_host->variables.SetString("s.b", "2");
    m_data.WriteSystemData(true);
    EXPECT_TRUE(m_data.LoadFile("saveg.dat", SAVE_KIND_SYSTEM));
    EXPECT_TRUE(m_data.LoadFile("system.dat", SAVE_KIND_GLOBAL));
    EXPECT_FALSE(m_data.LoadFile("saveg.dat", SAVE_KIND_GLOBAL));
    EXPECT_FALSE(m_data.LoadFile("system.dat", SAVE_KIND_SYSTEM));
}

TEST_F(SaveDataTest, NoGameIsLoadedWhileOneIs) {
    m_host->marker = "saved";
    m_data.SaveGame("slot.dat", false);
    // Writes saveg.dat up front, so the nested shared load has a file to read and can succeed.
    m_data.WriteSystemData(true);
    // Both start at the opposite of the expected result, so the test also fails if the callback
    // never runs.
    bool nestedGame = false, nestedShared = true;
    m_host->duringLoad = [&] {
        nestedGame = m_data.LoadFile("slot.dat");
        nestedShared = m_data.LoadFile("saveg.dat", SAVE_KIND_GLOBAL);
    };
    EXPECT_FALSE(m_data.LoadFile("slot.dat"));
    EXPECT_TRUE(nestedGame) << "refused inside a load";
    EXPECT_FALSE(nestedShared) << "shared data is read during a load";
    EXPECT_EQ(m_host->gamesLoaded, 1);
    // The refusal must end with the outer load. The host has already dropped the callback, so this
    // load is a plain one.
    EXPECT_FALSE(m_data.LoadFile("slot.dat")) << "and loads again afterwards";
}

TEST_F(SaveDataTest, UnknownKindLoadsNothingButSucceeds) {
    // A complete but empty archive: an unknown signature, version 1000 and a table count of 0.
    // With no kind demanded, this is not a failure.
    m_dir.Write("odd.dat", Bytes({'B', 'O', 'W', 'Q', 0xE8, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(m_data.LoadFile("odd.dat"));
    EXPECT_EQ(m_host->gamesLoaded, 0);
}

// A missing file gives true whatever its name. No message or exception is expected.
TEST_F(SaveDataTest, MissingFilesFailQuietly) {
    EXPECT_TRUE(m_data.LoadFile("saveg.dat"));
    EXPECT_TRUE(m_data.LoadFile("system.dat"));
    EXPECT_TRUE(m_data.LoadFile("nothing.dat"));
}

TEST_F(SaveDataTest, LuaHandlersGetTheFileNameAndAreDroppedOnFailure) {
    std::vector<std::string> calls;
    m_data.callLuaWithFile = [&](const std::string& handler, const std::string& file, std::string& error) {
        calls.push_back(handler + ":" + file);
        // Set on success too, to show that only the return value decides: "saved" returns false
        // and its handler stays, while "bad" returns true and is cleared.
        error = "boom";
        return handler == "bad";
    };
    m_host->handlers["onSave"] = "saved";
    m_host->handlers["onLoad"] = "bad";
    m_data.SaveGame("slot.dat", true);
    // The load still counts as successful though its onLoad handler fails; that failure costs only
    // the handler.
    ASSERT_FALSE(m_data.LoadFile("slot.dat"));
    EXPECT_EQ(calls, (std::vector<std::string>{"saved:slot.dat", "bad:slot.dat"}));
    EXPECT_EQ(m_host->handlers["onSave"], "saved");
    EXPECT_EQ(m_host->handlers["onLoad"], "") << "a failing handler is cleared";
    EXPECT_TRUE(m_dir.Exists("slot.dat")) << "the file is written all the same";
}

TEST_F(SaveDataTest, InterruptedWriteKeepsThePreviousFile) {
    m_host->marker = "first";
    m_data.SaveGame("slot.dat", false);
    std::vector<uint8_t> before = m_dir.Read("slot.dat");
    // Makes the new file far longer than the limit of 100 set next, so the write breaks off before
    // it is complete.
    m_host->marker = std::string(4096, 'x');
    platform::FailAtomicWritesAfter(100);
    m_data.SaveGame("slot.dat", false);
    // Switched off before the checks, so that only the second save is affected.
    platform::FailAtomicWritesAfter(-1);
    EXPECT_EQ(m_dir.Read("slot.dat"), before);
    // Differs from both saved markers, so "first" can only come from the file that survived.
    m_host->marker = "other";
    ASSERT_FALSE(m_data.LoadFile("slot.dat"));
    EXPECT_EQ(m_host->marker, "first");
}

// A saveg.dat whose bytes are damaged one way or another must leave the
// variables and the already-read record as they were.
struct Damage {
    // Serves as the failure message and, with other characters replaced, as the name of the test
    // case.
    const char* title;
    // Edits the bytes of a valid file in place and may also change their number.
    std::function<void(std::vector<uint8_t>&)> apply;
};

// Writes v lowest byte first, as the archive stores its words: 2000 (0x7D0) becomes D0 07 00 00.
// The caller must keep at + 3 inside b.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from SaveDataTest.
class SaveDataCorrupt : public SaveDataTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SaveDataCorrupt, LeavesStateUnchanged) {
    m_host->alreadyRead["a.iet"] = {1};
    m_host->variables.SetInt("g.x", 5);
    m_host->variables.SetString("g.y", "long enough value");
    m_data.WriteSystemData(true);
    std::vector<uint8_t> bytes = m_dir.Read("saveg.dat");
    // Guards the fixed offsets used by the damage cases. The size is 8 for the header, 20 for the
    // table, 21 for id 1 and 44 for id 2: a count of 4, then 12 for g.x and 28 for g.y. If the
    // format or these values change, the offsets must be worked out again.
    ASSERT_EQ(bytes.size(), 93u);
    GetParam().apply(bytes);
    m_dir.Write("saveg.dat", bytes);

    // The state now differs from the file in every part: another script name, another g.x and no
    // g.y. A load that applied id 1 before finding damage in id 2 would therefore show up.
    m_host->alreadyRead = {{"b.iet", {9}}};
    m_host->variables.Delete("");
    m_host->variables.SetInt("g.x", 1);
    EXPECT_TRUE(m_data.LoadFile("saveg.dat")) << GetParam().title;
    EXPECT_EQ(m_host->alreadyRead, (std::map<std::string, std::set<int>>{{"b.iet", {9}}})) << GetParam().title;
    EXPECT_EQ(m_host->variables.GetString("g.x"), "1") << GetParam().title;
    EXPECT_EQ(m_host->variables.Find("g.y"), nullptr) << GetParam().title;
}

// Archive layout after the 8-byte header: table at 8 (count, 2 entries),
// id 1 at 28: map count, "a.iet" length at 32, set count at 41; id 2 at 49:
// map count, "g.x" length at 53 ...
auto Truncate(size_t size) {
    // The size is captured by value because the lambda runs long after Truncate has returned. Size
    // 0 leaves an empty file, not a missing one.
    return [size](std::vector<uint8_t>& b) { b.resize(size); };
}
auto SetWord(size_t at, uint32_t value) {
    // Overwrites one word and keeps the length, so the reader meets a false count, offset or
    // length in a file of normal size.
    return [at, value](std::vector<uint8_t>& b) { Put32(b, at, value); };
}

// The cuts fall at different stages of reading: 28 leaves a whole table with no data behind it, 40
// keeps four of the five letters of "a.iet", and 60 ends right after the key "g.x", before its
// value's length. Of the words changed, 16 is the offset in the first table entry and 4 is the
// version.
INSTANTIATE_TEST_SUITE_P(Cases, SaveDataCorrupt,
                         ::testing::Values(Damage{"empty", Truncate(0)}, Damage{"header only", Truncate(8)},
                                           Damage{"inside the table count", Truncate(10)},
                                           Damage{"inside the table", Truncate(20)},
                                           Damage{"after the table", Truncate(28)}, Damage{"inside id 1", Truncate(40)},
                                           Damage{"inside id 2", Truncate(60)},
                                           Damage{"last byte missing", Truncate(92)},
                                           Damage{"table count huge", SetWord(8, 0x7FFFFFFF)},
                                           Damage{"offset past the end", SetWord(16, 5000)},
                                           Damage{"map count huge", SetWord(28, 0x10000000)},
                                           Damage{"string length past the end", SetWord(32, 0xFFFFFFF0)},
                                           Damage{"set count past the end", SetWord(41, 1000)},
                                           Damage{"second string length past the end", SetWord(53, 200)},
                                           Damage{"version 2000", SetWord(4, 2000)},
                                           Damage{"signature", [](std::vector<uint8_t>& b) { b[0] = 'C'; }}),
                         [](const auto& test) {
                             // GoogleTest accepts only letters, digits and underscores in a case
                             // name, and names must be unique within the suite. "inside id 1"
                             // becomes "inside_id_1", so two titles must not differ only in
                             // punctuation.
                             std::string name = test.param.title;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The archive bytes of the records as a saved game holds them.
std::vector<uint8_t> SavedRecords(const CSaveRecords& records) {
    CArchive archive;
    // Takes the records by const reference: saving must not alter them, and the tests compare
    // against them afterwards.
    records.SaveRecords(archive);
    return archive.Finish();
}

// A long tag merges into its record as a short one does: its values win,
// the record's other keys stay.
TEST(SaveRecords, LongTagsMergeIntoTheirRecord) {
    // Runs the same merge with a few keys and with many. With 3, the record ends up with id, old,
    // k0, k1 and k2, where k0 has changed from "first" to "0".
    for (const int count : {3, 40}) {
        CSaveRecords records;
        CScriptBlock first("lyc");
        std::map<std::string, std::string> want = {{"id", "bg"}, {"old", "kept"}, {"k0", "first"}};
        first.params = CTagParams::FromMap(want);
        records.RecordById(first, {}, true);
        CScriptBlock again("lyc");
        again.params.Set("id", "bg");
        for (int i = 0; i < count; ++i) again.params.Set("k" + std::to_string(i), std::to_string(i));
        // The expected map is merged by hand here, so the check does not rely on the merge it
        // tests.
        for (const auto& [key, value] : again.params) want[std::string(key)] = value;
        records.RecordById(again, {}, true);
        // One record, since the second tag has the same name and id and must not be appended.
        ASSERT_EQ(records.recordsById["bg"].size(), 1u) << count;
        EXPECT_EQ(records.recordsById["bg"].front().params.ToMap(), want) << count;
    }
}

TEST(SaveRecords, RecordById) {
    CSaveRecords records;
    // Builds a tag from a plain map, so the steps below read as a list of tags in the order a
    // script would run them.
    auto block = [](std::string name, std::map<std::string, std::string> params) {
        CScriptBlock b(std::move(name));
        b.params = CTagParams::FromMap(params);
        return b;
    };
    const std::vector<std::string> none;
    // Keys that must match besides the tag name and id. With this list, lyevent tags of index 1
    // and 2 stay separate records under "bg".
    const std::vector<std::string> byIndex = {"index"};
    records.RecordById(block("lyc", {{"id", "bg"}, {"file", "a"}}), none, true);
    records.RecordById(block("lyc", {{"id", "bg"}, {"file", "b"}, {"x", "1"}}), none, true);
    // With false as the last argument, a tag that finds no record of its own name is dropped. The
    // lyc record does not gain alpha either.
    records.RecordById(block("lyprop", {{"id", "bg"}, {"alpha", "5"}}), none, false);
    records.RecordById(block("lyevent", {{"id", "bg"}, {"index", "1"}, {"type", "a"}}), byIndex, true);
    records.RecordById(block("lyevent", {{"id", "bg"}, {"index", "2"}}), byIndex, true);
    // Matches the first lyevent by index 1, so its type turns from a to b and it keeps its place
    // before index 2.
    records.RecordById(block("lyevent", {{"id", "bg"}, {"index", "1"}, {"type", "b"}}), byIndex, true);
    records.RecordById(block("lyevent", {{"id", "bg"}}), byIndex, true);  // no index: never matches
    // Without an id there is nothing to file the tag under; the size check below shows that no
    // entry appears for it.
    records.RecordById(block("lyc", {{"file", "no id"}}), none, true);

    // Flattens each record to one line of text, so a mismatch prints readably and both the order
    // and the parameters are compared.
    std::vector<std::string> shown;
    for (const CScriptBlock& b : records.recordsById["bg"]) {
        std::string s = b.name;
        for (const auto& [k, v] : b.params) s += " " + std::string(k) + "=" + std::string(v);
        shown.push_back(s);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"lyc file=b id=bg x=1", "lyevent id=bg index=1 type=b",
                                               "lyevent id=bg index=2", "lyevent id=bg"}));
    EXPECT_EQ(records.recordsById.size(), 1u);

    // Removes only the lyevent whose index is 1, which leaves three of the four records. The next
    // call, with no parameters and true, removes both remaining lyevent records, including the one
    // without an index.
    records.RemoveById("bg", "lyevent", {{"index", "1"}}, false);
    EXPECT_EQ(records.recordsById["bg"].size(), 3u);
    records.RemoveById("bg", "lyevent", {}, true);
    ASSERT_EQ(records.recordsById["bg"].size(), 1u);
    EXPECT_EQ(records.recordsById["bg"].front().name, "lyc");
    records.RemoveById("none", "lyc", {}, true);
    // Uses count because operator[] would itself create the entry. Removing from an unknown id
    // must not add one.
    EXPECT_EQ(records.recordsById.count("none"), 0u);
}

TEST(SaveRecords, RoundTripAndMusicBlockOnlyWhilePlaying) {
    CSaveRecords records;
    CScriptBlock text("print", 3);
    text.params.Set("data", "hello");
    records.textRecords[""].push_back(text);
    records.messageLayerRecords["m"] = CScriptBlock("chgmsg", 4);
    // Same key and tag name as the record above; only the block's second argument differs, 5
    // against 4.
    records.secondMessageLayerRecords["m"] = CScriptBlock("chgmsg", 5);
    records.soundRecords["bell"] = CScriptBlock("seplay", 6);
    records.recordsById["bg"].push_back(CScriptBlock("lyc", 7));
    // Set while musicPlaying is still false, so the first round trip must leave it out and load an
    // empty block.
    records.musicBlock = CScriptBlock("splay", 8);
    std::vector<uint8_t> bytes = SavedRecords(records);
    CArchive reader(bytes);
    EXPECT_FALSE(reader.Has(29)) << "no music block while none plays";
    CSaveRecords back;
    ASSERT_FALSE(back.LoadRecords(reader));
    EXPECT_EQ(back.textRecords, records.textRecords);
    EXPECT_EQ(back.messageLayerRecords, records.messageLayerRecords);
    EXPECT_EQ(back.secondMessageLayerRecords, records.secondMessageLayerRecords);
    EXPECT_EQ(back.soundRecords, records.soundRecords);
    EXPECT_EQ(back.recordsById, records.recordsById);
    EXPECT_FALSE(back.musicPlaying);
    EXPECT_TRUE(back.musicBlock.IsEmpty());

    // The same records with only the flag changed: now the block is written and comes back equal.
    records.musicPlaying = true;
    std::vector<uint8_t> playing = SavedRecords(records);
    CArchive reader2(playing);
    CSaveRecords back2;
    ASSERT_FALSE(back2.LoadRecords(reader2));
    EXPECT_TRUE(back2.musicPlaying);
    EXPECT_EQ(back2.musicBlock, records.musicBlock);
}

TEST(SaveRecords, UnknownObjectsAreKeptVerbatim) {
    // A font property whose class this build lacks survives a load and a save.
    CArchive inner;
    inner.Write(1, std::string("gothic"));
    // The explicit int32_t fixes the type, and so the form in which the number is stored.
    inner.Write(7, int32_t{24});
    std::vector<uint8_t> innerBytes = inner.Finish();
    CSavedObject object;
    {
        CArchive reader(innerBytes);
        object.Load(reader);
    }
    CSaveRecords records;
    // Two objects in a row, so the first must be read to exactly its own end for the second to
    // follow.
    records.fontRecords["m"] = {object, object};
    std::vector<uint8_t> bytes = SavedRecords(records);
    CArchive reader(bytes);
    CSaveRecords back;
    ASSERT_FALSE(back.LoadRecords(reader));
    ASSERT_EQ(back.fontRecords["m"].size(), 2u);
    EXPECT_EQ(back.fontRecords["m"].front().Bytes(), innerBytes);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Makes a tag for the table below. The number is the same for every block, so the cases differ
// only in names, parameters and where the block is put.
CScriptBlock Block(const std::string& name, std::map<std::string, std::string> params = {}) {
    CScriptBlock block(name, 3);
    block.params = CTagParams::FromMap(params);
    return block;
}

// Each record kind holds only the tags that write it; a handler an event
// or a tween runs later may not reach outside the game either.
TEST(SaveRecords, OnlyTheTagsEachRecordKindHolds) {
    struct SCase {
        const char* what;
        // Fills a fresh CSaveRecords, so a case sets just the records it is about.
        std::function<void(CSaveRecords&)> fill;
        // The answer expected from HoldsOnlyRecordedTags: one tag out of place makes it false for
        // the whole set.
        bool allowed;
    };
    const SCase cases[] = {
        {"nothing", [](CSaveRecords&) {}, true},
        {"layer, event and tween tags by id",
         [](CSaveRecords& r) {
             // The handler parameter is judged too: calllua passes here, while callnative and load
             // are refused in later cases.
             r.recordsById["bg"] = {Block("lyc"), Block("lyprop"), Block("lytween"), Block("setonclick"),
                                    Block("lyevent", {{"handler", "calllua"}})};
         },
         true},
        {"text with its voice",
         [](CSaveRecords& r) {
             r.textRecords[""] = {Block("print"), Block("voice")};
         },
         true},
        {"music and looping effects",
         [](CSaveRecords& r) {
             r.musicPlaying = true;
             r.musicBlock = Block("splay");
             r.soundRecords["rain"] = Block("seplay");
         },
         true},
        {"callnative by id",
         [](CSaveRecords& r) {
             // The permitted lyc comes first, so a check that stopped at the first block would
             // miss the second.
             r.recordsById["bg"] = {Block("lyc"), Block("callnative")};
         },
         false},
        {"reset by id", [](CSaveRecords& r) { r.recordsById["bg"] = {Block("reset")}; }, false},
        {"load as music",
         [](CSaveRecords& r) {
             // The music block is checked while music plays. The next case leaves the flag off and
             // must be refused as well, although such a block would not be saved.
             r.musicPlaying = true;
             r.musicBlock = Block("load", {{"file", "slot.dat"}});
         },
         false},
        {"a kept music block that is no music", [](CSaveRecords& r) { r.musicBlock = Block("file"); }, false},
        {"layer tag as sound", [](CSaveRecords& r) { r.soundRecords["x"] = Block("lyc"); }, false},
        {"tag in the text",
         [](CSaveRecords& r) {
             // Again the wrong tag comes second, this time in a text record.
             r.textRecords["m"] = {Block("print"), Block("tag")};
         },
         false},
        {"openbrowser as message layer", [](CSaveRecords& r) { r.messageLayerRecords["m"] = Block("openbrowser"); },
         false},
        {"waiting message layer block", [](CSaveRecords& r) { r.secondMessageLayerRecords["m"] = Block("callnative"); },
         false},
        {"event handler that calls native code",
         [](CSaveRecords& r) {
             // setonclick itself may stand under an id, as an earlier case shows; it is the
             // handler value that makes this one fail.
             r.recordsById["b"] = {Block("setonclick", {{"handler", "callnative"}})};
         },
         false},
        {"tween that loads when it ends",
         [](CSaveRecords& r) {
             r.recordsById["b"] = {Block("lytween", {{"handler", "load"}})};
         },
         false},
        {"internal jump by id", [](CSaveRecords& r) { r.recordsById["b"] = {Block("\vgoto")}; }, false},
    };
    for (const SCase& c : cases) {
        CSaveRecords records;
        c.fill(records);
        EXPECT_EQ(records.HoldsOnlyRecordedTags(), c.allowed) << c.what;
    }
}

}  // namespace
}  // namespace velmora
