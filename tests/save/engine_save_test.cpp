/*
 * Runs whole engines over small script games and checks what saving and loading do to them. Each
 * test copies a game, often rewrites its scripts, starts an engine and steps it by frames until it
 * waits for a click. A second Start on the same save directory stands for the next launch of the
 * program. Many scripts begin with a load tag: on the first launch the file is missing and the
 * script runs on, on the next the load takes over. Other tests build archives by hand to check the
 * byte layout or that a load is refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/velmora.h"
#include "games/engine_run.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"
#include "save/save_file.h"
#include "save_test_util.h"
#include "text/linkable_text_layer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Variables and scopes as comparable text.
std::map<std::string, std::string> Snapshot(const CVelmoraVariables& variables) {
    // Values are compared as text, so two values of different types that print alike count as
    // equal.
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : variables.All()) out[name] = value.ToString();
    return out;
}

// Keeps the order of the scopes, so a load that restores them in another order is noticed.
std::vector<std::map<std::string, std::string>> Scopes(CVelmoraVariables& variables) {
    std::vector<std::map<std::string, std::string>> out;
    for (const CVelmoraVariables& scope : variables.LocalScopes()) out.push_back(Snapshot(scope));
    return out;
}

// Gives entries such as "main.iet:4", a script and the index of a block in it. The current cursor
// is not among them, so tests compare it separately.
std::vector<std::string> Stack(const CVelmora& engine) {
    std::vector<std::string> out;
    for (const CCaret& c : engine.CallStack()) out.push_back(c.script + ":" + std::to_string(c.position));
    return out;
}

// One engine over a copy of a game folder, with its own save directory.
class EngineSaveTest : public ::testing::Test {
protected:
    // The configuration is one object for the whole process, so the settings are written here for
    // every test, before an engine reads them in Start.
    EngineSaveTest() {
        m_game = m_saves.Path() + "/game";
        fs::create_directories(m_game);
        m_savesDir = m_saves.Path() + "/saves";
        CDynamicVariables& config = CDynamicVariables::Instance();
        config.SetString("SaveDataPath", m_savesDir);
        config.SetString("ini.Charset", "utf-8");
        config.SetString("ini.Boot", "main.iet");
        config.SetInt("ini.DebugMode", 1);
        config.SetInt("ini.DebugLevel", 1);
        m_oldDir = platform::GetCurrentDir();
        m_logFile = std::tmpfile();
    }
    // The engine goes first, while its log file is still open. The working directory is put back
    // before the temporary folder holding the game is removed, and the simulated write failure is
    // cleared here too, in case an assertion left the test early.
    ~EngineSaveTest() override {
        m_engine.reset();
        platform::SetCurrentDir(m_oldDir);
        platform::FailAtomicWritesAfter(-1);
        std::fclose(m_logFile);
    }

    // Overwriting is allowed so that a test can call this again to get the original scripts back.
    void CopyGame(const std::string& name) {
        fs::copy(test::GameFolder(name), m_game, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    void WriteScript(const std::string& name, const std::string& text) {
        std::ofstream(m_game + "/" + name, std::ios::binary) << text;
        // Scripts are replaced behind the engine's back, so paths looked up earlier have to be
        // forgotten.
        platform::ClearPathCache();
    }

    // Destroys the previous engine before making the next, so two never share the save directory.
    // A reference from an earlier Start dangles afterwards; whatever a test wants to compare must
    // be copied first. The log file is kept, so it gathers the lines of all engines of a test.
    CVelmora& Start() {
        m_engine.reset();
        platform::SetCurrentDir(m_game);
        m_engine = std::make_unique<CVelmora>(nullptr);
        m_engine->LogSink().SetOutput(m_logFile);
        EXPECT_FALSE(m_engine->Init());
        return *m_engine;
    }
    // Time moves 17 per frame, about 60 frames a second if read as milliseconds, and keeps growing
    // across Start, so a new engine never sees it go back.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) m_engine->Update(m_now += 17);
    }
    std::string LogText() {
        // Flushes pending output, then reads from the start to the end of the file. Ending there
        // leaves the stream where the next log line is appended.
        std::fflush(m_logFile);
        std::rewind(m_logFile);
        std::string text;
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, m_logFile)) text.append(buffer, n);
        return text;
    }
    // Executes one tag directly, without passing a frame, so the script itself does not move on
    // unless the tag moves it.
    void Run(CVelmora& engine, const std::string& tag, std::map<std::string, std::string> params) {
        CScriptBlock block(tag);
        block.params = CTagParams::FromMap(params);
        engine.ExecuteBlock(block, false);
    }
    bool SaveExists(const std::string& name) { return fs::exists(m_savesDir + "/" + name); }
    void RemoveSave(const std::string& name) { fs::remove(m_savesDir + "/" + name); }

    // The temporary directory that holds both the game copy and the saves. Names given to its Read
    // and Write are relative to it, hence "saves/slot.dat".
    test::CTempSaveDir m_saves;
    std::string m_game, m_savesDir, m_oldDir;
    std::FILE* m_logFile;
    std::unique_ptr<CVelmora> m_engine;
    uint32_t m_now = 0;
};

TEST_F(EngineSaveTest, GameContinuesWhereItWasSaved) {
    CopyGame("save_basic");
    CVelmora& first = Start();
    Frames(3);
    ASSERT_EQ(first.GetStatus(), STATUS_CLICK_WAIT);
    ASSERT_TRUE(SaveExists("slot.dat"));
    // All of these are copies, because the second Start destroys the first engine.
    auto variables = Snapshot(first.Variables());
    auto scopes = Scopes(first.Variables());
    auto stack = Stack(first);
    int position = first.Caret().position;
    // Two entries with the cursor in a third script: main.iet called sub.iet, which is inside a
    // macro of macro.iet.
    ASSERT_EQ(stack.size(), 2u);
    ASSERT_EQ(scopes.size(), 2u);
    EXPECT_EQ(scopes[1].at("who"), "alice");
    EXPECT_EQ(variables.at("t.fresh"), "1");

    // The second run loads at its first tag and goes on after the save.
    CVelmora& second = Start();
    Frames(3);
    EXPECT_EQ(second.GetStatus(), STATUS_CLICK_WAIT);
    EXPECT_EQ(second.Caret().script, "macro.iet");
    EXPECT_EQ(second.Caret().position, position);
    EXPECT_EQ(Stack(second), stack);
    EXPECT_EQ(Scopes(second.Variables()), scopes);
    variables.erase("t.fresh");  // temporary: not part of a saved game
    auto loaded = Snapshot(second.Variables());
    // The first run's snapshot has no such variable, so it is checked here and erased before the
    // maps are compared.
    EXPECT_EQ(loaded["s.current_message_layer"], "") << "set by the load";
    loaded.erase("s.current_message_layer");
    EXPECT_EQ(loaded, variables);

    second.SetAutoClick(true);
    Frames(3);
    // Getting to the end takes returning through both loaded call-stack entries, so this shows
    // that they work and do not just look right.
    EXPECT_EQ(second.GetStatus(), STATUS_ENDED);
    EXPECT_EQ(second.Variables().GetString("f.back"), "6");
}

TEST_F(EngineSaveTest, SharedVariablesComeFromSaveGNotFromTheGame) {
    CopyGame("save_basic");
    WriteScript("main.iet",
                "[var name=g.n data=1][var name=f.x data=1][save file=a.dat][var name=g.n data=2]\n"
                "[var name=f.x data=2]@[load file=a.dat]@\n");
    CVelmora& engine = Start();
    // The script has to stay at the first click wait: there both variables are 2, while a.dat was
    // saved when both were 1.
    engine.SetAutoClick(false);
    Frames(2);
    ASSERT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT);
    Run(engine, "load", {{"file", "a.dat"}});
    // f.x goes back to the 1 in the saved game. g.n stays 2 because the load stores the current
    // shared variables before reading them; reading first would bring back the 1 written along
    // with a.dat.
    EXPECT_EQ(engine.Variables().GetString("f.x"), "1");
    EXPECT_EQ(engine.Variables().GetString("g.n"), "2") << "load writes saveg.dat first and reads it back";
    EXPECT_EQ(engine.Variables().GetInt("s.savedataversion"), 1000);
}

// Damaged copies of a real saved game must fail the load and leave the
// running game exactly as it was.
TEST_F(EngineSaveTest, DamagedSavedGameLeavesTheGameUnchanged) {
    CopyGame("save_basic");
    CVelmora& engine = Start();
    Frames(3);
    ASSERT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT);
    std::vector<uint8_t> good = m_saves.Read("saves/slot.dat");
    ASSERT_GT(good.size(), 200u);
    // Both changes are made after slot.dat was written, so a load that gets even partly through
    // would lose the marker or the record.
    engine.Variables().SetString("f.marker", "running");
    engine.SaveData().recordsById["bg"].push_back(CScriptBlock("lyc", 1));

    auto variables = Snapshot(engine.Variables());
    auto scopes = Scopes(engine.Variables());
    auto stack = Stack(engine);
    int position = engine.Caret().position;

    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    // The cuts fall before the header, inside it, early in the table, in the middle, and one byte
    // short of the end.
    for (size_t size : {size_t{0}, size_t{7}, size_t{12}, size_t{40}, good.size() / 2, good.size() - 1}) {
        damaged.emplace_back("cut at " + std::to_string(size), std::vector<uint8_t>(good.begin(), good.begin() + size));
    }
    // Every 4-byte word of the table made huge: counts and offsets lie.
    for (size_t at : {size_t{8}, size_t{16}, size_t{24}, size_t{48}}) {
        auto bytes = good;
        // Words are little-endian, so at + 3 is the top byte: the value becomes at least
        // 0x7F000000, over two billion, far beyond the file's size.
        bytes[at + 3] = 0x7F;
        damaged.emplace_back("word at " + std::to_string(at), bytes);
    }
    // A length inside the data (the variable store is written last).
    {
        auto bytes = good;
        bytes[bytes.size() - 40] = 0xFF;
        bytes[bytes.size() - 39] = 0xFF;
        damaged.emplace_back("length near the end", bytes);
    }
    {
        auto bytes = good;
        // The version is the little-endian word at byte 4. D0 07 reads as 0x07D0, which is 2000.
        bytes[4] = 0xD0;  // version 2000
        bytes[5] = 0x07;
        damaged.emplace_back("version 2000", bytes);
    }
    int failed = 0;
    for (const auto& [title, bytes] : damaged) {
        m_saves.Write("saves/bad.dat", bytes);
        // The load runs on the live engine, so the checks below compare the very state it could
        // have touched.
        Run(engine, "load", {{"file", "bad.dat"}});
        EXPECT_EQ(Snapshot(engine.Variables()), variables) << title;
        EXPECT_EQ(Scopes(engine.Variables()), scopes) << title;
        EXPECT_EQ(Stack(engine), stack) << title;
        EXPECT_EQ(engine.Caret().position, position) << title;
        EXPECT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT) << title;
        EXPECT_EQ(engine.SaveData().recordsById["bg"].size(), 1u) << title;
        ++failed;
    }
    EXPECT_NE(LogText().find("bad.dat"), std::string::npos) << "the failure is logged";

    // A version from a newer engine of the same line loads.
    auto newer = good;
    // Version 1000 is 0x03E8, bytes E8 03. Changing only the low byte to ED gives 0x03ED, which is
    // 1005.
    newer[4] = 0xED;  // 1005
    m_saves.Write("saves/newer.dat", newer);
    Run(engine, "load", {{"file", "newer.dat"}});
    // The marker is not in the file, so its absence shows that the variables were replaced and not
    // merged.
    EXPECT_EQ(engine.Variables().Find("f.marker"), nullptr);
    EXPECT_EQ(engine.SaveData().FileVersion(), 1005);
}

TEST_F(EngineSaveTest, AutosaveAtClickWaitsButNotWhileSkipping) {
    CopyGame("save_basic");
    // Mode 2 saves at click waits. The script has four of them, and the first is reached in one
    // frame.
    WriteScript("main.iet", "[autosave allow=2][skip unread=1]1@2@3@4@\n");
    CVelmora& engine = Start();
    Frames(1);
    ASSERT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT);
    EXPECT_TRUE(SaveExists("autosave.dat"));
    EXPECT_FALSE(SaveExists("saveg.dat")) << "no shared variable changed yet";
    // Removed so that a file found at the end can only have come from the skipped part.
    RemoveSave("autosave.dat");

    // Skipping runs through the remaining click waits and writes no autosave.
    engine.SetCommandSkip(true, true);
    Frames(6);
    EXPECT_EQ(engine.GetStatus(), STATUS_ENDED);
    EXPECT_FALSE(SaveExists("autosave.dat"));
    EXPECT_TRUE(SaveExists("saveg.dat")) << "the end of the game writes the system data";
}

TEST_F(EngineSaveTest, StopSavesAndSharedDataFollowsItsChanges) {
    CopyGame("save_basic");
    // No g. variable changes before the first click wait, so shared data is not written there. The
    // change before the stop tag is what makes saveg.dat appear.
    WriteScript("main.iet", "[autosave allow=2]1@[var name=g.x data=1][stop]\n");
    CVelmora& engine = Start();
    Frames(1);
    ASSERT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT);
    EXPECT_FALSE(SaveExists("saveg.dat"));
    // Removed so that its return proves that the stop itself saves.
    RemoveSave("autosave.dat");
    engine.SetAutoClick(true);
    Frames(1);
    ASSERT_EQ(engine.GetStatus(), STATUS_STOPPED);
    EXPECT_TRUE(SaveExists("autosave.dat"));
    EXPECT_TRUE(SaveExists("saveg.dat"));
    EXPECT_TRUE(SaveExists("system.dat"));
}

TEST_F(EngineSaveTest, ExitSavesWithModeOneAndAlwaysWritesSystemData) {
    CopyGame("save_basic");
    WriteScript("main.iet", "[autosave allow=1]1@\n");
    CVelmora& engine = Start();
    Frames(1);
    EXPECT_FALSE(SaveExists("autosave.dat")) << "mode 1 saves only on exit";
    // Called by hand, as leaving the program would do it; no frame runs between the wait and the
    // exit.
    engine.OnExit();
    EXPECT_TRUE(SaveExists("autosave.dat"));
    EXPECT_TRUE(SaveExists("saveg.dat"));
    EXPECT_TRUE(SaveExists("system.dat"));

    CopyGame("save_basic");
    WriteScript("main.iet", "[autosave allow=0]1@\n");
    // The save directory outlives the engine, so the file from the mode 1 run has to go before
    // mode 0 is checked.
    RemoveSave("autosave.dat");
    CVelmora& off = Start();
    Frames(1);
    off.OnExit();
    EXPECT_FALSE(SaveExists("autosave.dat"));
}

TEST_F(EngineSaveTest, MovedSubroutineIsRepairedOnLoad) {
    CopyGame("save_basic");
    CVelmora& first = Start();
    Frames(3);
    // Positions count blocks from 0. Index 4 in main.iet is the tag after the call, where the
    // subroutine returns to.
    ASSERT_EQ(Stack(first), (std::vector<std::string>{"main.iet:4", "sub.iet:2"}));

    // Two new tags in front of the return site, on a line of their own
    // neighbour: the blocks move, their lines stay.
    WriteScript("main.iet",
                "[load file=slot.dat]\n[var name=t.fresh data=1][var name=f.new data=1][var name=f.n2 data=1]\n"
                "[var name=f.a data=5]\n[call file=sub.iet label=s]\n"
                "[var name=f.back data=$f.a+1]\n[exit]\n");
    CVelmora& second = Start();
    Frames(3);
    // In the new script the blocks are load 0, three var tags 1 to 3, f.a 4, call 5 and f.back 6.
    // The saved index 4 now names another tag, and the block it meant is found again at 6.
    EXPECT_EQ(Stack(second), (std::vector<std::string>{"main.iet:6", "sub.iet:2"}));
    std::string log = LogText();
    // The message says that the load data was repaired; the one checked further down says that the
    // repair failed.
    EXPECT_NE(log.find("ロードデータを自己修復しました file:main.iet index:4->6"), std::string::npos) << log;

    // A block that is gone cannot be found: the position stays.
    WriteScript("sub.iet", "*s\n[var name=f.in data=1]\n[greet who=alice]\n[var name=f.other data=1]\n");
    // In this sub.iet, index 2 is f.other, a block that was not there when the game was saved, so
    // no match can be found.
    Start();
    Frames(3);
    log = LogText();
    EXPECT_NE(log.find("ロードデータの自己修復に失敗しました file:sub.iet index:2"), std::string::npos) << log;
}

TEST_F(EngineSaveTest, RecordsAreReplayedInternallyInOrder) {
    CopyGame("save_basic");
    // On the first run r.dat does not exist, so the load fails and the script goes on to the click
    // wait. The records are then added by hand and saved for the second run.
    WriteScript("main.iet", "[load file=r.dat]\n@\n");
    CVelmora& engine = Start();
    Frames(1);
    CSaveData& data = engine.SaveData();
    CScriptBlock prop("lyprop");
    prop.params = {{"id", "a"}, {"alpha", "5"}};
    CScriptBlock create("lyc");
    create.params = {{"id", "b"}};
    // The property change of "a" is recorded before the creation of "b" and of "a" itself, so
    // replaying in recording order would set a property on a layer that is not there.
    data.RecordById(prop, {}, true);
    data.RecordById(create, {}, true);
    CScriptBlock createA("lyc");
    createA.params = {{"id", "a"}};
    data.RecordById(createA, {}, true);
    // Stored under "z" before "y"; the replay goes by key, so sefadein comes before seplay.
    data.soundRecords["z"] = CScriptBlock("seplay");
    data.soundRecords["y"] = CScriptBlock("sefadein");
    data.musicPlaying = true;
    data.musicBlock = CScriptBlock("splay");
    data.messageLayerRecords["m"] = CScriptBlock("chgmsg");
    data.textRecords[""].push_back(CScriptBlock("print"));
    data.SaveGame("r.dat", true);

    std::vector<std::string> order;
    CVelmora& loaded = Start();
    // Replaces the real handlers after Init but before the first frame, in which the load tag
    // runs. A "!" would mark a tag not run as internal and a "?" one run outside the loading
    // status; the expected list has neither.
    for (const char* name : {"lyc", "lyprop", "seplay", "sefadein", "splay", "chgmsg", "print"}) {
        loaded.Tags().Register(name, [&order, &loaded](CScriptBlock& b, bool internal) {
            order.push_back(b.name.Str() + (b.Has("id") ? "(" + std::string(b.Get("id")) + ")" : "") +
                            (internal ? "" : "!") + (loaded.GetStatus() == STATUS_LOADING ? "" : "?"));
            loaded.SetStatus(STATUS_ENDED);  // ignored while loading
        });
    }
    Frames(1);
    // Message layers and their text come first, then every lyc, then lyprop, then music and
    // sounds. Creating all layers before changing any makes the recorded order harmless.
    EXPECT_EQ(order, (std::vector<std::string>{"chgmsg", "print", "lyc(a)", "lyc(b)", "lyprop(a)", "splay", "sefadein",
                                               "seplay"}));
    EXPECT_EQ(loaded.GetStatus(), STATUS_CLICK_WAIT);
    // Still the two ids "a" and "b": the replay has not dropped the records, so the loaded game
    // can be saved again.
    EXPECT_EQ(loaded.SaveData().recordsById.size(), 2u);
}

// A few saved fields checked byte for byte inside the archive of a game.
TEST_F(EngineSaveTest, SavedFieldBytes) {
    CopyGame("save_basic");
    WriteScript("main.iet", "[autosave allow=2][call file=sub.iet label=x]\n");
    WriteScript("sub.iet", "*x\n@\n");
    CVelmora& engine = Start();
    Frames(1);
    ASSERT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT);
    std::vector<uint8_t> bytes = engine.SaveData().BuildSaveGame(false);
    CArchive archive(bytes);
    ASSERT_FALSE(archive.Failed());

    // The table: ascending ids, each offset inside the archive.
    uint32_t count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    ASSERT_GT(count, 40u);
    std::map<int, uint32_t> offsets;
    int previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes.data() + 4 + 8 * i;
        int id = entry[0] | entry[1] << 8;
        uint32_t offset = entry[4] | entry[5] << 8 | entry[6] << 16 | uint32_t(entry[7]) << 24;
        EXPECT_GT(id, previous);
        EXPECT_LT(offset, bytes.size());
        previous = id;
        offsets[id] = offset;
    }
    // Copies the first bytes of one field, with the size given by the caller, since the table
    // holds no lengths.
    auto at = [&](int id, size_t size) {
        EXPECT_TRUE(offsets.count(id)) << "id " << id;
        size_t offset = offsets[id];
        return std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + size);
    };
    using B = std::vector<uint8_t>;
    EXPECT_EQ(at(5, 4), (B{2, 0, 0, 0})) << "autosave mode";
    EXPECT_EQ(at(2, 1), (B{1})) << "skip allowed";
    EXPECT_EQ(at(1, 1), (B{0})) << "auto mode allowed";
    // A string is a 4-byte length and its bytes: 4 + 10 for "rclick.iet" makes 14.
    EXPECT_EQ(at(51, 14), (B{10, 0, 0, 0, 'r', 'c', 'l', 'i', 'c', 'k', '.', 'i', 'e', 't'})) << "right-click file";
    // A list puts its element count in front: count 1, length 9, then the first eight letters of
    // "macro.iet", 16 bytes in all.
    EXPECT_EQ(at(36, 16), (B{1, 0, 0, 0, 9, 0, 0, 0, 'm', 'a', 'c', 'r', 'o', '.', 'i', 'e'})) << "macro files";
    EXPECT_EQ(at(4, 4), (B{1, 0, 0, 0})) << "one call-stack entry";
    EXPECT_EQ(at(28, 1), (B{0})) << "no music";
    // What does not apply is left out of the table altogether, so a reader has to accept missing
    // ids.
    EXPECT_EQ(offsets.count(29), 0u) << "no music block";
    EXPECT_EQ(offsets.count(31), 0u) << "no backlog without the backlog flag";
    for (int id : {40, 45, 49, 33}) EXPECT_TRUE(offsets.count(id)) << "event action " << id;

    // The cursor inside: status 1 at its own id 1.
    CCaret caret;
    ASSERT_FALSE(archive.ReadObject(3, caret));
    EXPECT_EQ(caret.status, STATUS_CLICK_WAIT);
    EXPECT_EQ(caret.script, "sub.iet");
}

// A saved game holding only some fields: the rest keep what Init gave them.
TEST_F(EngineSaveTest, MissingFieldsKeepInitValues) {
    CopyGame("save_basic");
    WriteScript("main.iet", "[load file=part.dat]\n[var name=f.start data=1]\n@\n");
    WriteScript("part.iet", "[var name=f.part data=1]\n@\n");
    CArchive archive;
    CCaret caret;
    // Only the script name is set; the cursor otherwise keeps its defaults and starts at the first
    // block, which sets f.part.
    caret.script = "part.iet";
    archive.WriteObject(3, caret);
    archive.Write(5, int32_t{1});
    archive.Write(51, std::string("menu.iet"));
    std::vector<uint8_t> bytes = archive.Finish();
    // No engine has run yet in this test, so nothing has created the save directory.
    fs::create_directories(m_savesDir);
    // The archive alone is not a saved game; the encoding adds the header that the load checks.
    m_saves.Write("saves/part.dat", EncodeSaveFile(SAVE_KIND_GAME, bytes));

    CVelmora& engine = Start();
    Frames(1);
    EXPECT_EQ(engine.Caret().script, "part.iet");
    EXPECT_EQ(engine.Variables().GetString("f.part"), "1");
    // The load moved the cursor to part.iet, so the tag after it in main.iet never ran.
    EXPECT_EQ(engine.Variables().Find("f.start"), nullptr);
    EXPECT_EQ(engine.AutosaveMode(), 1);
    EXPECT_TRUE(engine.CallStack().empty());
    EXPECT_EQ(engine.MacroFiles(), (std::vector<std::string>{"macro.iet"}));
    EXPECT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT);
}

TEST_F(EngineSaveTest, LoadWithTypeRunsTheTransitionOnlyOnSuccess) {
    CopyGame("save_basic");
    WriteScript("main.iet", "@\n");
    CVelmora& engine = Start();
    Frames(1);
    engine.SaveData().SaveGame("t.dat", true);
    std::vector<std::string> transitions;
    auto record = [&transitions](CScriptBlock& b, bool) {
        transitions.push_back(b.name.Str() + ":" + std::string(b.Get("type")) + ":" + std::string(b.Get("time")));
    };
    // Stands in for the real transition tag, so the test sees whether the load started one and
    // with which parameters.
    engine.Tags().Register("trans", record);
    // The type is given but the file is missing, so no transition may start. The next load
    // succeeds but names no type, and starts none either.
    Run(engine, "load", {{"file", "missing.dat"}, {"type", "fade"}, {"time", "300"}});
    EXPECT_TRUE(transitions.empty());
    Run(engine, "load", {{"file", "t.dat"}});
    EXPECT_TRUE(transitions.empty());
    Run(engine, "load", {{"file", "t.dat"}, {"type", "fade"}, {"time", "300"}});
    EXPECT_EQ(transitions, (std::vector<std::string>{"trans:fade:300"}));
}

TEST_F(EngineSaveTest, InterruptedSaveLeavesThePreviousGameLoadable) {
    CopyGame("save_basic");
    WriteScript("main.iet", "[var name=f.v data=old][save file=s.dat][var name=f.v data=new]@\n");
    CVelmora& engine = Start();
    Frames(1);
    // The write breaks off after 64 bytes, in the middle of replacing s.dat.
    platform::FailAtomicWritesAfter(64);
    Run(engine, "save", {{"file", "s.dat"}});
    // The load writes shared data itself, so the failure has to be off before it runs.
    platform::FailAtomicWritesAfter(-1);
    Run(engine, "load", {{"file", "s.dat"}});
    // The running game holds "new" by now, so "old" can only come from the file of the first save.
    EXPECT_EQ(engine.Variables().GetString("f.v"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_savesDir), fs::directory_iterator()), 3)
        << "s.dat, saveg.dat, system.dat and no temporary left behind";
}

// Each field's bytes, by id.
std::map<int, std::vector<uint8_t>> Fields(const std::vector<uint8_t>& bytes) {
    auto word = [&bytes](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
    };
    // Fields need not lie in id order, so they are sorted by offset and each ends where the next
    // begins, the last at the end of the archive. Two fields with the same offset would overwrite
    // each other here, so this relies on every field taking at least one byte.
    std::map<uint32_t, int> byOffset;
    // Table entry i has its id at byte 4 + 8i and its offset at 8 + 8i.
    for (uint32_t i = 0; i < word(0); ++i) byOffset[word(8 + 8 * i)] = static_cast<int>(word(4 + 8 * i));
    std::map<int, std::vector<uint8_t>> fields;
    for (auto it = byOffset.begin(); it != byOffset.end(); ++it) {
        auto next = std::next(it);
        size_t end = next == byOffset.end() ? bytes.size() : next->first;
        fields[it->second].assign(bytes.begin() + it->first, bytes.begin() + end);
    }
    return fields;
}

// Every setting a script or a subsystem can change comes back from a load
// exactly as it was saved.
TEST_F(EngineSaveTest, EveryFieldSurvivesALoad) {
    CopyGame("save_basic");
    // The handlers exist: a handler that fails is dropped, which would change its field.
    WriteScript("main.iet",
                "[lua]\nfunction tick() end\nfunction loaded() end\n[/lua]\n"
                "[load file=all.dat]\n"
                "[automode allow=1 stopbyclick=0 stopbystop=0 syncse=bell,horn layer=ind]\n"
                "[skip unread=1][hide allow=1 window=w1,w2][glyph layer=g left=4 top=2 homing=1]\n"
                "[alreadyread mode=0][rclick allow=1 file=menu.iet][autosave allow=1]\n"
                "[setonautomodein label=x][setonbacklogout file=b.iet label=y][setondirchg label=z]\n"
                "[setonpush key=65 label=k][keyconfig role=3 keys=32,77][macroadd file=more.iet]\n"
                "[var name=f.v data=1][call file=sub.iet label=s]\n");
    // Ends in a click wait inside the subroutine, so the saved game also has a call-stack entry
    // and a local cursor position.
    WriteScript("sub.iet", "*s\n[var name=f.w data=2]\n@\n");
    CVelmora& first = Start();
    Frames(1);
    ASSERT_EQ(first.GetStatus(), STATUS_CLICK_WAIT);
    // Handlers and records are set directly, as none of the script's tags set them. The functions
    // tick and loaded exist in both runs because the lua block stands before the load.
    first.SaveData().Host()->LuaHandler("onEnterFrame") = "tick";
    first.SaveData().Host()->LuaHandler("onLoad") = "loaded";
    CScriptBlock layer("lyc");
    layer.params = {{"id", "bg"}, {"file", "room"}};
    first.SaveData().RecordById(layer, {}, true);
    first.SaveData().soundRecords["bell"] = CScriptBlock("seplay");
    first.SaveData().secondMessageLayerRecords["m"] = CScriptBlock("chgmsg");
    first.SaveData().SaveGame("all.dat", true);
    auto saved = Fields(first.SaveData().BuildSaveGame(true));
    int position = first.Caret().position;

    CVelmora& second = Start();
    Frames(1);
    ASSERT_EQ(second.GetStatus(), STATUS_CLICK_WAIT);
    // In this run the load succeeds and jumps into sub.iet, so the setting tags of main.iet never
    // run. What is in these fields comes from the file or from Init.
    auto loaded = Fields(second.SaveData().BuildSaveGame(true));
    // Equal counts also catch a field that only the loaded game has, which the loop over the saved
    // ones would miss.
    ASSERT_EQ(loaded.size(), saved.size());
    for (const auto& [id, bytes] : saved) {
        if (id == 3) continue;  // the cursor's previous status is the load's own
        EXPECT_EQ(loaded[id], bytes) << "field " << id;
    }
    EXPECT_EQ(second.Caret().script, "sub.iet");
    EXPECT_EQ(second.Caret().position, position);
    EXPECT_EQ(second.KeyConfig().GetKeys().at(3), (std::set<int>{32, 77}));
    EXPECT_EQ(second.EventAction(CVelmora::EVENT_BACKLOG_OUT).Get("file"), "b.iet");
}

// The text effect definitions of every message layer come back from a load;
// a saved game without them leaves the lists as Init made them.
TEST_F(EngineSaveTest, SceneTweenListsSurviveALoad) {
    CopyGame("save_basic");
    WriteScript("main.iet", "[load file=tw.dat]\n@\n");
    const ESceneList kLists[] = {ESceneList::IN, ESceneList::OUT, ESceneList::SHOW, ESceneList::HIDE};
    // Per list and layer a different set of definitions; "m" has no hide list.
    auto expected = [](ESceneList list, const std::string& layer) {
        std::list<CTweenInfo> out;
        int n = static_cast<int>(list) + (layer.empty() ? 0 : 10);
        if (layer == "m" && list == ESceneList::HIDE) return out;
        for (int i = 0; i <= n % 3; ++i)
            out.push_back(CTweenInfo{i, i % 2 == 1, n, -n * 100 - i, 300 + i, 20 * i, i == 0, 0,
                                     list == ESceneList::OUT || list == ESceneList::HIDE});
        return out;
    };
    CVelmora& first = Start();
    Frames(1);
    ASSERT_EQ(first.GetStatus(), STATUS_CLICK_WAIT);
    // The empty hide list of "m" is not assigned, so the load also meets a layer that has some
    // lists but not all.
    for (ESceneList list : kLists)
        for (const std::string layer : {"", "m"})
            if (auto tweens = expected(list, layer); !tweens.empty()) *first.SceneTweens(list, layer) = tweens;
    // NONE has no storage to point to, so this call gives null, while SceneTweenList below gives
    // an empty list.
    EXPECT_EQ(first.SceneTweens(ESceneList::NONE, ""), nullptr);
    first.SaveData().SaveGame("tw.dat", true);

    CVelmora& second = Start();
    Frames(1);
    ASSERT_EQ(second.GetStatus(), STATUS_CLICK_WAIT);
    for (ESceneList list : kLists)
        for (const std::string layer : {"", "m", "other"})
            EXPECT_EQ(second.SceneTweenList(list, layer),
                      layer == "other" ? std::list<CTweenInfo>{} : expected(list, layer))
                << "list " << static_cast<int>(list) << " layer '" << layer << "'";
    EXPECT_TRUE(second.SceneTweenList(ESceneList::NONE, "").empty()) << "what is played while fast-forwarding";

    // A saved game without the lists: the running game's lists are not kept.
    CArchive archive;
    CCaret caret;
    caret.script = "main.iet";
    // Position 1 lies behind the load tag, so going on from here would not load tw.dat again.
    caret.position = 1;
    archive.WriteObject(3, caret);
    m_saves.Write("saves/bare.dat", EncodeSaveFile(SAVE_KIND_GAME, archive.Finish()));
    Run(second, "load", {{"file", "bare.dat"}});
    for (ESceneList list : kLists) EXPECT_TRUE(second.SceneTweenList(list, "").empty());

    *second.SceneTweens(ESceneList::IN, "m") = expected(ESceneList::IN, "m");
    EXPECT_FALSE(second.Init());
    EXPECT_TRUE(second.SceneTweenList(ESceneList::IN, "m").empty()) << "Init clears the lists";
}

// One definition inside the saved game, byte for byte: map of one layer, list
// of one element, the element a nested archive with ids 1 ... 9.
TEST_F(EngineSaveTest, SceneTweenBytes) {
    CopyGame("save_basic");
    WriteScript("main.iet", "@\n");
    CVelmora& engine = Start();
    Frames(1);
    // Nine fields with distinct values, so a swap of two of them changes the bytes. The nested
    // table takes 4 + 9 * 8 = 76 bytes, which is the offset of the first value, property. The
    // values add 27 bytes, and 76 + 27 = 103 is the stored length. Offsets count from the start of
    // the nested archive; they follow the order of writing, not the ids.
    engine.SceneTweens(ESceneList::IN, "m")->push_back(CTweenInfo{2, true, 7, -3, 500, 40, true, 1, true});
    auto fields = Fields(engine.SaveData().BuildSaveGame(false));
    // clang-format off
    EXPECT_EQ(fields[13], test::Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'm', 1, 0, 0, 0, 103, 0, 0, 0,  // map, key, list, length
                                       9, 0, 0, 0,                                                // nested table
                                       1, 0, 0, 0, 102, 0, 0, 0, 2, 0, 0, 0, 98, 0, 0, 0, 3, 0, 0, 0, 85, 0, 0, 0,
                                       4, 0, 0, 0, 81, 0, 0, 0, 5, 0, 0, 0, 76, 0, 0, 0, 6, 0, 0, 0, 93, 0, 0, 0,
                                       7, 0, 0, 0, 89, 0, 0, 0, 8, 0, 0, 0, 80, 0, 0, 0, 9, 0, 0, 0, 97, 0, 0, 0,
                                       2, 0, 0, 0,           // property (5)
                                       1,                    // entire (8)
                                       7, 0, 0, 0,           // ease (4)
                                       0xFD, 0xFF, 0xFF, 0xFF,  // diff (3)
                                       0xF4, 1, 0, 0,        // time (7)
                                       40, 0, 0, 0,          // delay (6)
                                       1,                    // random delay (9)
                                       1, 0, 0, 0,           // yoyo (2)
                                       1}));                 // out (1)
    for (int id : {14, 59, 60}) EXPECT_EQ(fields[id], test::Bytes({0, 0, 0, 0})) << "empty list map " << id;
    // clang-format on
    for (int id : {14, 59, 60}) EXPECT_EQ(fields[id], test::Bytes({0, 0, 0, 0})) << "empty list map " << id;
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A saved game is data: each crafted file below holds something no save
// writes, and loading it must fail as corrupt with the game untouched.
TEST_F(EngineSaveTest, SavedGamesHoldingForeignTagsOrStatesAreRefused) {
    CopyGame("save_basic");
    CVelmora& engine = Start();
    Frames(3);
    ASSERT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT);
    engine.Variables().SetString("f.marker", "running");
    auto variables = Snapshot(engine.Variables());
    auto stack = Stack(engine);
    const int position = engine.Caret().position;

    // If this block ever ran, the command would create a file named "pwned" in the working
    // directory; the end of the test looks for it there and among the saves.
    const CScriptBlock native = [] {
        CScriptBlock b("callnative");
        b.params = {{"module", "/lib/x86_64-linux-gnu/libc.so.6"}, {"method", "system"}, {"param", "touch pwned"}};
        return b;
    }();
    // The outer tag is one that may stand in a saved game; what has to be refused is the tag named
    // in its handler parameter.
    const auto withHandler = [](const char* tag, const char* handler) {
        CScriptBlock b(tag);
        b.params = {{"id", "x"}, {"handler", handler}};
        return b;
    };
    struct SCase {
        const char* what;
        std::function<void(CVelmora&)> craft;
    };
    const SCase cases[] = {
        {"native call by id", [&](CVelmora& e) { e.SaveData().recordsById["x"].push_back(native); }},
        {"reset by id", [](CVelmora& e) { e.SaveData().recordsById["x"].push_back(CScriptBlock("reset")); }},
        {"load as music",
         [](CVelmora& e) {
             e.SaveData().musicPlaying = true;
             e.SaveData().musicBlock = CScriptBlock("load");
             e.SaveData().musicBlock.params.Set("file", "bad.dat");
         }},
        {"native call as sound", [&](CVelmora& e) { e.SaveData().soundRecords["s"] = native; }},
        {"native call in the text", [&](CVelmora& e) { e.SaveData().textRecords[""].push_back(native); }},
        {"file tag as message layer",
         [](CVelmora& e) { e.SaveData().messageLayerRecords["m"] = CScriptBlock("file"); }},
        {"layer event handler",
         [&](CVelmora& e) { e.SaveData().recordsById["x"].push_back(withHandler("lyevent", "callnative")); }},
        {"engine event action",
         [&](CVelmora& e) { e.EventAction(CVelmora::EVENT_HIDE_IN) = withHandler("setonhidein", "openbrowser"); }},
        {"key-push action", [&](CVelmora& e) { e.EventActions().keyPush[13] = withHandler("setonpush", "tag"); }},
        {"queued block", [&](CVelmora& e) { e.Caret().pendingBlocks.push_back(native); }},
        {"native call in a backlog page",
         [&](CVelmora& e) {
             // The page begins with an ordinary print tag, so the check has to look at every block
             // of a page and not only the first.
             CLinkableTextLayer layer(nullptr, nullptr, nullptr);
             CScriptBlock print("print");
             print.params.Set("data", "a");
             e.Backlog().AddPage(layer, {}, {print, native}, true, "");
         }},
        {"queued block of a call-stack entry",
         [&](CVelmora& e) { e.CallStack().front().pendingBlocks.push_back(CScriptBlock("load")); }},
    };
    for (const SCase& c : cases) {
        // Crafted through the engine's own state, saved, then put back.
        const CSaveRecords records = engine.SaveData();
        const SEventActions actions = engine.EventActions();
        const CCaret caret = engine.Caret();
        const std::deque<CCaret> callStack = engine.CallStack();
        c.craft(engine);
        engine.SaveData().SaveGame("bad.dat", true);
        // The cast assigns just that base part and leaves the rest of the object alone. Restoring
        // everything before the load keeps each file to one foreign entry and gives the checks an
        // unchanged game to compare with.
        static_cast<CSaveRecords&>(engine.SaveData()) = records;
        engine.EventActions() = actions;
        engine.Caret() = caret;
        engine.CallStack() = callStack;
        // The backlog is emptied rather than restored, so a crafted page does not get into the
        // next case's file.
        engine.Backlog().Clear();

        Run(engine, "load", {{"file", "bad.dat"}});
        EXPECT_EQ(Snapshot(engine.Variables()), variables) << c.what;
        EXPECT_EQ(Stack(engine), stack) << c.what;
        EXPECT_EQ(engine.Caret().position, position) << c.what;
        EXPECT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT) << c.what;
    }
    // The text says that the save data is broken: the load failed on its content and not because
    // the file was missing.
    EXPECT_NE(LogText().find("bad.dat: セーブデータが壊れています。"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_game + "/pwned"));
    EXPECT_FALSE(fs::exists(m_savesDir + "/pwned"));
}

// Hand-made saved games: a cursor a save cannot have written.
class CFakeCursor : public ISerializable {
public:
    CFakeCursor(int status, int previous) : m_status(status), m_previous(previous) {}
    void Save(CArchive& archive) const override {
        archive.Write(1, m_status);
        archive.Write(2, m_previous);
        archive.Write(3, std::string("main.iet"));
        archive.Write(4, 0);
    }
    void Load(CArchive&) override {}

private:
    int m_status, m_previous;
};

TEST_F(EngineSaveTest, CursorsNoSaveWritesAreRefused) {
    CopyGame("save_basic");
    CVelmora& engine = Start();
    Frames(3);
    ASSERT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT);
    engine.Variables().SetString("f.marker", "running");
    const int position = engine.Caret().position;
    struct SCase {
        const char* what;
        std::function<void(CArchive&)> write;
        bool loads;
    };
    const auto cursor = [](int status, int previous) {
        return [status, previous](CArchive& a) { a.WriteObject(3, CFakeCursor(status, previous)); };
    };
    // The first two rows have no usable cursor: one lacks id 3, the other has a plain number
    // there. The rest vary the status or the previous status; 99, -1 and 1000 are no known states.
    const SCase cases[] = {
        {"no cursor", [](CArchive& a) { a.Write(1, true); }, false},
        {"a cursor that is no object", [](CArchive& a) { a.Write(3, 5); }, false},
        {"start-up fade", cursor(STATUS_FADE, 0), false},
        {"hidden", cursor(STATUS_HIDDEN, 1), false},
        {"video", cursor(STATUS_VIDEO, 0), false},
        {"set from Lua", cursor(STATUS_LUA, 0), false},
        {"loading", cursor(STATUS_LOADING, 0), false},
        {"ended", cursor(STATUS_ENDED, 0), false},
        {"unknown", cursor(99, 0), false},
        {"negative", cursor(-1, 0), false},
        {"unknown previous", cursor(STATUS_RUNNING, 1000), false},
        {"running", cursor(STATUS_RUNNING, 0), true},  // last: it loads
    };
    for (const SCase& c : cases) {
        CArchive archive;
        c.write(archive);
        ASSERT_FALSE(WriteSaveFile("crafted.dat", SAVE_KIND_GAME, archive.Finish()));
        Run(engine, "load", {{"file", "crafted.dat"}});
        // The marker is only in the running game, so it is gone exactly when the load went
        // through. That is why the row that loads has to be the last.
        EXPECT_EQ(engine.Variables().Find("f.marker") != nullptr, !c.loads) << c.what;
        if (c.loads) continue;
        EXPECT_EQ(engine.Caret().position, position) << c.what;
        EXPECT_EQ(engine.GetStatus(), STATUS_CLICK_WAIT) << c.what;
    }
}

// A replayed tag that starts the game again or loads while the records are
// being replayed must not pull them away from under the replay.
TEST_F(EngineSaveTest, ReplayRunsOverACopyOfTheRecords) {
    CopyGame("save_basic");
    WriteScript("main.iet", "[load file=r.dat]\n@\n");
    CVelmora& engine = Start();
    Frames(1);
    for (const char* id : {"a", "b", "c"}) {
        CScriptBlock block("lyc");
        block.params = {{"id", id}};
        engine.SaveData().RecordById(block, {}, true);
    }
    engine.SaveData().SaveGame("r.dat", true);

    CVelmora& loaded = Start();
    std::vector<std::string> replayed;
    // Does the worst during its own replay: it clears the records being walked and runs a load of
    // the same file.
    loaded.Tags().Register("lyc", [&](CScriptBlock& b, bool) {
        replayed.emplace_back(b.Get("id"));
        loaded.SaveData().ClearRecords();
        CScriptBlock again("load");
        again.params.Set("file", "r.dat");
        loaded.ExecuteBlock(again, true);
    });
    Frames(1);
    // Each id once and in order: the walk outlived the clearing, and the inner load did not start
    // another replay, which would repeat ids.
    EXPECT_EQ(replayed, (std::vector<std::string>{"a", "b", "c"}));
}

// A saved game stored under the name of the shared data is not read as a
// game at start (which would start the engine again, and read it again).
TEST_F(EngineSaveTest, SavedGameInPlaceOfSharedDataIsNotLoadedAtStart) {
    CopyGame("save_basic");
    Start();
    Frames(3);
    ASSERT_TRUE(SaveExists("slot.dat"));
    for (const char* name : {"saveg.dat", "system.dat"}) {
        fs::copy_file(m_savesDir + "/slot.dat", m_savesDir + "/" + name, fs::copy_options::overwrite_existing);
        CVelmora& engine = Start();
        // No frame has run, so the cursor shows what Start alone did. Had slot.dat been taken as a
        // game, it would stand in the script where that game was saved.
        EXPECT_EQ(engine.Caret().script, "main.iet") << name;
        EXPECT_EQ(engine.Caret().position, 0) << name;
        // Removed so that the next round tests the other name by itself.
        fs::remove(m_savesDir + "/" + name);
    }
}

}  // namespace
}  // namespace velmora
